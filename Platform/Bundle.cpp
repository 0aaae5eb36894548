/*
 * Finds the resource folder and looks up files and localised texts in it. The main bundle takes
 * its folder from the environment or the executable's place and pairs it with a table folder
 * inside it, whereas open() uses one folder for both. Lookups go through those two paths, and a
 * missing file or text gives an absent result or a fallback.
 */
#include "Platform/Bundle.h"

#include <cstdlib>
#include <system_error>

#include "Platform/StringsTable.h"

namespace vx::platform {

namespace {

std::filesystem::path resourcesFolder() {
  if (const char* folder = std::getenv("CORVEXA_RESOURCES_DIR"); folder && *folder) {
    return folder;
  }
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read the folder is relative, so it then depends on the working
  // directory.
  return error ? std::filesystem::path("Resources") : executable.parent_path() / "Resources";
}

}  // namespace

Bundle Bundle::main() {
  auto folder = resourcesFolder();
  auto tables = folder / (std::string(developmentLocalization) + ".lproj");
  return Bundle(std::move(folder), std::move(tables));
}

std::optional<Bundle> Bundle::open(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return std::nullopt;
  return Bundle(path, path);
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name,
                                                             const std::string& type) const {
  auto resource = path_ / (name + "." + type);
  std::error_code error;
  if (!std::filesystem::exists(resource, error)) return std::nullopt;
  return resource;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value,
                                    const std::string& table) const {
  const std::string name = (table.empty() ? std::string(defaultTable) : table) + ".strings";
  if (const auto strings = StringsTable::load(tablesFolder_ / name)) {
    if (auto text = strings->text(key)) return *text;
  }
  return value.empty() ? key : value;
}

}  // namespace vx::platform
