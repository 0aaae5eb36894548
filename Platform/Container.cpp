#include "Platform/Container.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "Platform/BundleInfo.h"

namespace vx::platform {

namespace {

std::optional<std::filesystem::path> environmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeRelative(const char* relative) {
  auto home = environmentPath("HOME");
  if (!home) return std::nullopt;
  return *home / relative;
}

// Relative XDG values are invalid by the XDG rules and are ignored.
std::optional<std::filesystem::path> xdgBase(const char* variable, const char* fallback) {
  auto base = environmentPath(variable);
  if (base && base->is_absolute()) return base;
  return homeRelative(fallback);
}

std::optional<std::filesystem::path> existingOrCreated(std::filesystem::path folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return folder;
  if (!std::filesystem::create_directories(folder, error) || error) {
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> appGroupContainerDirectory() {
  auto folder = environmentPath("CORVEXA_CONTAINER_DIR");
  if (!folder) {
    auto base = xdgBase("XDG_DATA_HOME", ".local/share");
    if (!base) return std::nullopt;
    folder = *base / std::string(appGroupIdentifier());
  }
  return existingOrCreated(*folder);
}

std::optional<std::filesystem::path> preferencesDirectory() {
  if (auto folder = environmentPath("CORVEXA_PREFERENCES_DIR")) return folder;
  return xdgBase("XDG_CONFIG_HOME", ".config");
}

}  // namespace vx::platform
