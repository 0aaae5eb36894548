#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/AesGcmKey.h"
#include "Platform/SecretStore.h"

namespace vx {

// Where the settings-encryption key is kept and what seals it. The wrapping key
// `keychainWrappingKey` defaults to the product's value; an installation that
// must read items sealed under another value puts that value (44 base64
// characters) in the file "keychainWrappingKey" of the application-group
// container, readable by its owner only. The value is never logged.
class KeychainHelperConfig {
 public:
  static constexpr const char* wrappingKeyFileName = "keychainWrappingKey";
  static constexpr const char* secretStoreFolderName = "Keychain";

  // The configured wrapping key; fails with KeychainHelperError when the
  // configuration file exists but is unusable (never falls back to the
  // default, which would make the stored key unreadable).
  static platform::AesGcmKey wrappingKey(const std::optional<std::filesystem::path>& container);
  // The per-user secret store in the container ("Keychain", private to the user).
  static std::shared_ptr<platform::SecretStore> secretStore(
      const std::optional<std::filesystem::path>& container);
};

}  // namespace vx
