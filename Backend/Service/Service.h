#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/AesGcmKey.h"
#include "Platform/DbDomain.h"
#include "Platform/DomainModelContext.h"
#include "Platform/FileProviderDomain.h"
#include "stelvo_domains.pb.h"

namespace vx {

// The service core: the one entry through which the handlers, the start-up
// chain and the background tasks reach domains, settings, the server and the
// File Provider. Its operations are type-level; its state lives in
// process-wide holders.
class Service {
 public:
  using SettingKey = Setting::SettingKey;

  // Local store: domain records and the domain list.
  //
  // The record a domain id names; only inside a store step. Fails with
  // "Cannot unwrap domain object id" when the id names no domain record of
  // this store, and with the store's error when the record is gone.
  static platform::DbDomain getDbDomain(const std::string& domainId,
                                        platform::DomainModelContext& context);
  // The id of a domain record: its URI representation.
  static std::string domainId(const platform::DbDomain& record);
  static boost::asio::awaitable<Domains> getDomains(bool withNew, bool includeUnmounted);
  // The first record of the name, with `created` 0; "Domain not found".
  static boost::asio::awaitable<Domain> getDomain(std::string name);

  // File Provider domain list.
  //
  // The application's File Provider domains; while the provider is not yet
  // known the list is asked for again every `retryDelay`, 31 requests at most.
  static boost::asio::awaitable<std::vector<platform::FileProviderDomain>>
  getFileProviderDomainsRetry(std::chrono::nanoseconds retryDelay = std::chrono::seconds(1));
  // The first domain whose identifier is exactly the domain's name.
  static std::optional<platform::FileProviderDomain> findFileProviderDomain(
      const std::vector<platform::FileProviderDomain>& in, const Domain& domain);

  // Settings store.
  struct SettingValEncAndOverrideInfo {
    std::string value;
    bool encrypted = false;
    bool overridden = false;

    bool operator==(const SettingValEncAndOverrideInfo&) const = default;
  };

  // The merged settings: stored rows, the override list, the values computed
  // from the File Provider domain and the built-in defaults.
  static boost::asio::awaitable<std::vector<Setting>> getSettings(Domain domain, bool decrypted);
  static boost::asio::awaitable<std::map<SettingKey, std::string>> getSettingValues(Domain domain,
                                                                                    bool decrypted);
  static boost::asio::awaitable<std::map<SettingKey, Setting>> getSettingsByKey(Domain domain,
                                                                                bool decrypted);
  static boost::asio::awaitable<std::map<SettingKey, SettingValEncAndOverrideInfo>> getSettingInfos(
      Domain domain, bool decrypted);
  // Stores the settings (one row per key, the new value replacing the old)
  // and wakes the domain's settings waiters.
  static boost::asio::awaitable<void> saveSettings(Domain domain, std::vector<Setting> settings);
  static boost::asio::awaitable<void> deleteSettings(Domain domain, std::vector<SettingKey> keys);

  struct StoredSettings {
    Settings settings;
    std::set<SettingKey> presentKeys;
  };
  // Store side, only inside a store step: the record's rows, skipping keys
  // already present unless the row carries `override`.
  static StoredSettings getSettings(const platform::DbDomain& domain, bool decrypted,
                                    const std::optional<std::set<SettingKey>>& initExistingKeys,
                                    platform::DomainModelContext& context);
  static std::map<SettingKey, Setting> getStoredSettingsByKey(
      const platform::DbDomain& domain, bool decrypted, platform::DomainModelContext& context);
  // The row writer: stores the settings without saving, sealing the secret
  // keys outside test mode. On failure the unsaved changes are rolled back.
  static void writeSettings(const platform::DbDomain& domain, const std::vector<Setting>& settings,
                            platform::DomainModelContext& context);
  static std::string encryptSettingValue(const std::string& value, const platform::AesGcmKey& key);
  static std::string decryptSettingValue(const std::string& stored, const platform::AesGcmKey& key);
  static bool isEncryptedKey(SettingKey key);
  // The key's enumerator name in lower camel case ("password").
  static std::string printedName(SettingKey key);

  // Lets the call-time trackers read and store their settings.
  static void connectCallTimeTrackerSettings();

  // Pending two-factor challenge.
  //
  // Forgets the domain's pending challenge token, if any; never fails. The
  // login runs it as a task of its own.
  static boost::asio::awaitable<void> clearPending2FAChallenge(Domain domain);
};

}  // namespace vx
