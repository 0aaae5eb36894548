#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// The per-user secret store that stands in for the keychain: one file per item
// in a folder only its owner may enter (0700), each item readable only by its
// owner (0600). An item or folder that others could read is refused, never
// used. Items are generic passwords named by service and access group.
class SecretStore {
 public:
  // Results as the keychain numbers them.
  enum Status : std::int32_t {
    success = 0,
    ioError = -36,
    duplicateItem = -25299,
    itemNotFound = -25300,
    // The folder or the item is open to other users, or not the caller's own.
    insecureItem = -25293,
  };

  struct Result {
    Status status = success;
    std::vector<std::uint8_t> data;
  };

  explicit SecretStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  Result find(std::string_view service, std::string_view accessGroup) const;
  // Fails with duplicateItem when the item exists; an item is never half written.
  Status add(std::string_view service, std::string_view accessGroup,
             std::span<const std::uint8_t> data) const;
  Status remove(std::string_view service, std::string_view accessGroup) const;

  // The item's file; names are escaped so that no service or group can point
  // outside the folder.
  std::filesystem::path itemFile(std::string_view service, std::string_view accessGroup) const;

 private:
  Status openFolder(bool create) const;

  std::filesystem::path folder_;
};

}  // namespace vx::platform
