#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vx::platform {

// A folder of resources. The main bundle is the "Resources" folder installed
// beside the backend's executable, or the folder that $CORVEXA_RESOURCES_DIR
// names; it holds one "<language>.lproj" folder per localisation, and its own
// texts are those of its development localisation "en". A bundle opened at a
// ".lproj" folder reads its tables from that folder.
class Bundle {
 public:
  static constexpr const char* developmentLocalization = "en";
  static constexpr const char* defaultTable = "Localizable";

  static Bundle main();
  // Absent when nothing is at the path or it is no folder.
  static std::optional<Bundle> open(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  // The resource "<name>.<type>" of the bundle, when it exists.
  std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                       const std::string& type) const;
  // The key's text in the table ("Localizable" when `table` is empty); without
  // one, `value` when it is not empty, else the key.
  std::string localizedString(const std::string& key, const std::string& value,
                              const std::string& table) const;

 private:
  Bundle(std::filesystem::path path, std::filesystem::path tablesFolder)
      : path_(std::move(path)), tablesFolder_(std::move(tablesFolder)) {}

  std::filesystem::path path_;
  std::filesystem::path tablesFolder_;
};

}  // namespace vx::platform
