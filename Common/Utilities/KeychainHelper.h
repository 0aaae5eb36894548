#pragma once

#include <string>

#include "Platform/AesGcmKey.h"

namespace vx {

// The settings-encryption key: one random 256-bit key per user account, kept
// in the per-user secret store sealed under `keychainWrappingKey`, made when
// first needed, cached once unsealed, and replaced when its item can no longer
// be used.
class KeychainHelper {
 public:
  KeychainHelper() = delete;

  // The key, from memory after the first success. With `repair`, calls are
  // serialised and an unusable item is replaced by a new key once.
  static platform::AesGcmKey initKey(bool repair);
  // The item's base64 text, making a new key and item when none can be read.
  static std::string createNewKeychainEncKeyIfMissing();
  // Never throws; a failure is logged.
  static void deleteKeychainEntry() noexcept;
  static std::string readKeychainItem();

  // The item's service: the bundle-identifier prefix followed by "-token".
  static std::string service();
  // The item's access group: the application-group identifier.
  static std::string accessGroup();

  // Tests only: forgets the cached key, as a new process would.
  static void forgetCachedKeyForTesting();
};

}  // namespace vx
