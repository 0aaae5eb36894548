/*
 * Looks for the settings key in memory first, then in the stored item, then makes a new one. The
 * stored form has two layers: the random key is sealed with the wrapping key, and the sealed box
 * is kept as base64 text; reading undoes them in reverse. Of the two process-wide mutexes,
 * keychainKeyLock is taken first and spans a whole repairing call, while cacheLock covers a single
 * cache access. An item that cannot be decoded or unsealed is deleted and the lookup runs once
 * more without repair, so a second failure reaches the caller.
 */
#include "Common/Utilities/KeychainHelper.h"

#include <mutex>
#include <optional>

#include "BundleInfoValues.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/KeychainHelperConfig.h"
#include "Common/Utilities/KeychainHelperError.h"
#include "Common/Utilities/Log.h"
#include "Platform/AesGcm.h"
#include "Platform/AesGcmError.h"
#include "Platform/Base64.h"
#include "Platform/Utf8.h"

namespace vx {

namespace {

// Held through a whole repairing initKey, so two such calls cannot both delete and recreate the
// item. The mutex is never freed, which keeps it usable by threads still running while static
// objects are destroyed at exit.
std::mutex& keychainKeyLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

// Guards the cache alone, for the inner call that runs under keychainKeyLock.
std::mutex& cacheLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

// Callers hold cacheLock while they use the returned reference.
std::optional<platform::AesGcmKey>& cachedSettingsKey() {
  static auto* key = new std::optional<platform::AesGcmKey>();
  return *key;
}

std::optional<platform::AesGcmKey> cachedKey() {
  std::lock_guard lock(cacheLock());
  return cachedSettingsKey();
}

void cacheKey(const platform::AesGcmKey& key) {
  std::lock_guard lock(cacheLock());
  cachedSettingsKey() = key;
}

std::shared_ptr<platform::SecretStore> secretStore() {
  return KeychainHelperConfig::secretStore(Constants::appGroupContainerURL());
}

platform::AesGcmKey wrappingKey() {
  return KeychainHelperConfig::wrappingKey(Constants::appGroupContainerURL());
}

// With repair, a failed unsealing becomes nullopt, which tells initKey to replace the item;
// without it the error goes on to the caller. Exceptions other than AesGcmError pass through in
// both cases.
std::optional<platform::AesGcmKey> unsealStoredKey(const std::vector<std::uint8_t>& combined,
                                                   const platform::AesGcmKey& wrapping,
                                                   bool repair) {
  try {
    const auto opened = platform::AesGcm::open(wrapping, platform::makeSealedBox(combined));
    return platform::AesGcmKey(opened);
  } catch (const platform::AesGcmError& error) {
    logWarning("Error unsealing keychain password: " + std::string(error.what()));
    if (!repair) {
      throw;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string KeychainHelper::service() {
  return std::string(VX_BUNDLE_ID_PREFIX) + "-token";
}

std::string KeychainHelper::accessGroup() {
  return VX_APP_GROUP_ID;
}

platform::AesGcmKey KeychainHelper::initKey(bool repair) {
  std::unique_lock<std::mutex> lock(keychainKeyLock(), std::defer_lock);
  if (repair) {
    lock.lock();
  }
  // Tested after the lock is taken: a thread that waited behind a repairing call finds the key
  // that call cached and leaves the store alone.
  if (auto key = cachedKey()) {
    return *key;
  }
  // A misconfigured wrapping key fails here, before any item could be replaced.
  const platform::AesGcmKey wrapping = wrappingKey();
  std::string text;
  try {
    // A failure here is rethrown even with repair; only text that was obtained but proves unusable
    // leads to the deletion below.
    text = createNewKeychainEncKeyIfMissing();
  } catch (const std::exception& error) {
    logWarning("Error getting item from keychain: " + std::string(error.what()));
    throw;
  }
  const auto combined = platform::Base64::decode(text);
  if (!combined) {
    logWarning("Error base64 decoding keychain password");
    if (!repair) {
      throw KeychainHelperError("Cannot base64 decode token in keychain");
    }
  } else if (auto key = unsealStoredKey(*combined, wrapping, repair)) {
    cacheKey(*key);
    return *key;
  }
  // Reached only with repair, as the other case has returned or thrown by now. Passing false keeps
  // the nested call from locking the non-recursive mutex again and from recursing further: an item
  // that is still unusable makes it throw instead of looping.
  deleteKeychainEntry();
  return initKey(false);
}

std::string KeychainHelper::createNewKeychainEncKeyIfMissing() {
  try {
    return readKeychainItem();
  } catch (const std::exception& error) {
    logWarning("Cannot get keychain password: " + std::string(error.what()));
  }
  // The text is returned only after add reports success, so a key that was not stored is never
  // handed out.
  const auto newKey = platform::AesGcmKey::random();
  const auto box = platform::AesGcm::seal(wrappingKey(), newKey.bytes());
  const auto combined = box.combined();
  if (combined.empty()) {
    throw KeychainHelperError("Error creating combined data");
  }
  const std::string text = platform::Base64::encode(combined);
  logInfo("Setting new keychain password");
  const std::vector<std::uint8_t> data(text.begin(), text.end());
  const auto status = secretStore()->add(service(), accessGroup(), data);
  if (status != platform::SecretStore::success) {
    throw KeychainHelperError("Error adding item to key chain: " + std::to_string(status));
  }
  return text;
}

void KeychainHelper::deleteKeychainEntry() noexcept {
  // Opening the store can throw too, for instance without a container, so checking the status
  // alone would not keep the noexcept promise.
  try {
    const auto status = secretStore()->remove(service(), accessGroup());
    if (status != platform::SecretStore::success) {
      logWarning("Error deleting keychain token: " + std::to_string(status));
    }
  } catch (const std::exception& error) {
    logWarning("Error deleting keychain token: " + std::string(error.what()));
  }
}

// A failed lookup and bytes that are not UTF-8 both end as KeychainHelperError, which
// createNewKeychainEncKeyIfMissing answers by making a new key.
std::string KeychainHelper::readKeychainItem() {
  const auto result = secretStore()->find(service(), accessGroup());
  if (result.status != platform::SecretStore::success) {
    throw KeychainHelperError("Error getting keychain item: " + std::to_string(result.status));
  }
  std::string text(result.data.begin(), result.data.end());
  if (!platform::isValidUtf8(text)) {
    throw KeychainHelperError("KeychainError.unexpectedPasswordData");
  }
  return text;
}

// Clears memory only; the stored item stays for the next initKey to unseal.
void KeychainHelper::forgetCachedKeyForTesting() {
  std::lock_guard lock(cacheLock());
  cachedSettingsKey().reset();
}

}  // namespace vx
