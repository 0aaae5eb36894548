#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Backend/Service/LoginOutcome.h"
#include "Common/Server/WebSocket/EventDetails.h"
#include "Platform/AesGcmKey.h"
#include "Platform/DbDomain.h"
#include "Platform/DomainModelContext.h"
#include "Platform/DomainModelError.h"
#include "Platform/FileProviderDomain.h"
#include "Platform/FileProviderItem.h"
#include "stelvo_activities.pb.h"
#include "stelvo_conflicts.pb.h"
#include "stelvo_domains.pb.h"
#include "stelvo_events.pb.h"

namespace vx::platform {
class FileProviderEnumerator;
}  // namespace vx::platform

namespace vx {

class VaultrixREST;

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
  // The two halves of getDbDomain: the record's row (or "Cannot unwrap domain
  // object id"), and the store's error for a record that is gone.
  static std::int64_t domainRowId(const std::string& domainId);
  static platform::DomainModelError missingDomainRecord(const std::string& domainId);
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
    std::vector<Setting> settings;
    std::set<SettingKey> presentKeys;
  };
  // Store side, only inside a store step: the record's rows, skipping keys
  // already present unless the row carries `override`.
  static StoredSettings getSettings(const platform::DbDomain& domain, bool decrypted,
                                    const std::optional<std::set<SettingKey>>& initExistingKeys,
                                    platform::DomainModelContext& context);
  // The same over rows already read.
  static StoredSettings getSettings(const std::vector<platform::DbSetting>& rows, bool decrypted,
                                    const std::optional<std::set<SettingKey>>& initExistingKeys);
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

  // Login road.
  //
  // Connectors: a new REST client object of the domain for each use, with the
  // stored cookies and the re-authentication and network-error callbacks.
  // Fails with "Profile name not set" or "Server URL not set", with the error
  // of an unreadable COOKIES value, and with a failed registration for remote
  // management (single sign-on with `registerRMC`).
  static boost::asio::awaitable<std::shared_ptr<VaultrixREST>> getConnector(
      Domain domain, std::map<SettingKey, std::string> settings, bool waitsForConnectivity,
      int maxRetry, bool registerRMC);
  // This machine's identifier for remote management; a new random UUID each
  // time when the machine has none. Never fails.
  static boost::asio::awaitable<std::string> getMachineUniqueId();

  // Gives the domain a working session: proves the stored cookies or logs in
  // by the domain's login type, waiting for the user where the login needs an
  // answer. Expected failures are outcomes; it throws only when the settings
  // cannot be read, COOKIES is not a cookie jar, no connector can be built, the
  // session check fails for another reason than an expired session, or the new
  // session cannot be stored.
  static boost::asio::awaitable<LoginOutcome> loginDomain(
      Domain domain, std::optional<std::int64_t> cookieGeneration, bool fromDomainInit);
  // The one entry of callers: one login per domain at a time, in arrival order.
  static boost::asio::awaitable<LoginOutcome> loginDomainQueued(
      Domain domain, std::optional<std::int64_t> cookieGeneration, bool fromDomainInit);

  // Waits for the user's answer in the settings after raising the event that
  // asks for it; fails with DeviceAuthenticationError::timeout when it does not come.
  static boost::asio::awaitable<std::string> waitForDevAuthCode(
      Domain domain, SingleUiEvent::DevAuthRequiredType devauthRequiredType);
  static boost::asio::awaitable<void> waitForFirstTime2FADone(
      Domain domain, SingleUiEvent::MethodsFor2FA method2FA, std::string token2FA);
  static boost::asio::awaitable<std::string> waitFor2FACode(
      Domain domain, SingleUiEvent::MethodsFor2FA method2FA,
      SingleUiEvent::MethodsFor2FA backupMethod2FA, std::string token2FA);
  // Reports a re-authentication's outcome to the user interface; never fails.
  static boost::asio::awaitable<void> sendLoginDoneEvent(Domain domain, StartResults loginResult,
                                                         std::string loginFailureMsg);

  // The re-authentication of a connector that met a session error; returns the
  // cookie generation now in the connector.
  static boost::asio::awaitable<std::int64_t> reauthenticate(
      Domain domain, std::shared_ptr<VaultrixREST> connector, std::int64_t cookieGeneration);
  static boost::asio::awaitable<std::int64_t> reauthenticateWithSSO(
      Domain domain, std::shared_ptr<VaultrixREST> connector, std::int64_t cookieGeneration);

  // Reads COOKIES at once and then at every poll until it holds a newer jar
  // than `currentGeneration`, and returns it; "Waiting for SSO cookies timeout"
  // after `timeoutSeconds`.
  static boost::asio::awaitable<std::string> waitForNewSSOCookies(Domain domain,
                                                                  std::int64_t currentGeneration,
                                                                  std::uint64_t timeoutSeconds);
  // Refuses, from the stored system status, a server this client does not
  // support (NotSupportedServer) or a session it did not accept (GenericLoginError "C-1").
  static boost::asio::awaitable<void> serverCompatibilityCheck(
      Domain domain, std::shared_ptr<VaultrixREST> connector);

  // Server status settings, sync anchor and images; none of the three
  // background operations fails, each logs what went wrong.
  static boost::asio::awaitable<void> getSystemStatusAtStartupInternal(
      Domain domain, std::shared_ptr<VaultrixREST> connector);
  // The same fetch, throwing its failure: the start-up chain repeats its
  // status attempt until the server answers.
  static boost::asio::awaitable<void> fetchSystemStatus(Domain domain,
                                                        std::shared_ptr<VaultrixREST> connector);
  static boost::asio::awaitable<void> setSettingsFromSystemStatusInternal(Domain domain);
  // The largest sync id of the server among the sync folders; -1 for none.
  static boost::asio::awaitable<std::int64_t> getInitialSyncAnchor(
      std::shared_ptr<VaultrixREST> connector);
  static boost::asio::awaitable<void> downloadApplicationImagesAndSetSettings(Domain domain);

  // Queues the event for its domain's event stream and wakes it.
  static boost::asio::awaitable<void> addEvent(SingleUiEvent event);
  // Runs the operation for the domain in a task of its own, not waited for.
  static void startDomainTask(Domain domain,
                              std::function<boost::asio::awaitable<void>(Domain)> operation);
  // Conflicts of the local store, newest first; every change wakes the
  // domain's conflict streams.
  static boost::asio::awaitable<void> addConflict(Domain domain, std::string filePath,
                                                  std::string originalPath);
  static boost::asio::awaitable<ConflictEntries> fetchConflicts(std::string domainId);
  // Throws "Conflict not found" when the domain has no conflict of that id.
  static boost::asio::awaitable<void> dismissConflict(Domain domain, std::int64_t conflictId);
  // Whether a record was deleted or changed; the caller wakes the streams.
  static boost::asio::awaitable<bool> removeConflicts(Domain domain, std::string filePath);
  static boost::asio::awaitable<bool> renameConflicts(Domain domain, std::string from,
                                                      std::string to);
  // Keeps the recorded paths on the file after a finished, successful
  // deletion, move or rename. Never throws.
  static boost::asio::awaitable<void> trackConflictFromActivity(Domain domain,
                                                                RpcActivity activity);
  // The path a rename of `oldPath` to the name `newName` gives.
  static std::string renamedConflictPath(const std::string& oldPath, const std::string& newName);
  // Records the event, when given, in the domain's sync-change list, and in
  // every case wakes the domain's change streams. Never throws.
  static boost::asio::awaitable<void> addSyncChangeEvent(Domain domain,
                                                         std::optional<EventDetails> event);

  // Push channel.
  //
  // Connects the domain's WebSocket channel when its stored server status has
  // real-time events enabled: new connection details from the server, the
  // domain's one channel client, its connection started. A failure is logged;
  // never fails.
  static boost::asio::awaitable<void> startWebSocket(Domain domain);
  // Runs startWebSocket for the domain in a task of its own, not waited for.
  static void startWebSocketInTask(Domain domain);
  // Stores NETWORK_CONNECTION_ERROR for the domain: the push action of its
  // network-error manager. The save's failure is passed on.
  static boost::asio::awaitable<void> pushNetworkConnectionError(
      Domain domain, Setting::NetworkConnectionErrorType kind);

  // ---- Managed settings and the background tasks of a domain ----

  // Stores the settings of a remote-management configuration XML that may
  // replace the domain's current ones; fails when the settings cannot be read
  // or stored. A document that cannot be read yields no settings.
  static boost::asio::awaitable<void> applyConfigFromXML(Domain domain, std::string xml);
  // The mass-deployment lists mapped to setting keys: (text, from the override list).
  static std::map<SettingKey, std::pair<std::string, bool>> getMassDeploymentSettings();
  // Keeps the override list's values for the settings reads of the domain.
  static boost::asio::awaitable<void> loadOverrideSettings(Domain domain);
  // Only inside a store step, which the caller saves: writes the lists'
  // values as defaults, never over a value the user, the server or remote
  // management set.
  static void applyMassDeploymentSettings(const platform::DbDomain& domain,
                                          platform::DomainModelContext& context);
  // Sets the process-wide log level from the domain's LOG_LEVEL; never fails.
  static boost::asio::awaitable<void> getAndChangeLogVerbosityLevelInternal(Domain domain);
  // The connector of background work: decrypted settings, waiting for
  // connectivity, 3 retries, registered for remote management.
  static boost::asio::awaitable<std::shared_ptr<VaultrixREST>> getBackgroundConnector(
      Domain domain);
  // Starts one more remote-management poller of the domain; never fails.
  static boost::asio::awaitable<void> startRMC(Domain domain);
  static void startRMCInTask(Domain domain);
  static void setSettingsFromSystemStatusInTask(Domain domain);
  static void downloadApplicationImagesInTask(Domain domain);

  // ---- Domain start ----

  // The display name of the domain from its stored settings ("user@host",
  // "user@#host" in test mode), stored as DOMAIN_DISPLAY_NAME. Fails with
  // "Profile name not set", "Server URL not set", the settings read's error, or
  // "Error setting display domain name: " and the save's error.
  static boost::asio::awaitable<std::string> setDomainDisplayName(Domain domain);

  // ---- Domain removal, File Provider and domain record utilities ----

  // Whether the domain list should be read again after a wait for a mount:
  // true when a domain that is neither new nor mounted has a current profile
  // (or unreadable settings) and made no list wait before. Never throws.
  static boost::asio::awaitable<bool> needsMountWait(Domains domains);
  // Every item of the enumerator, all pages in delivery order; the
  // enumeration's error is thrown and the items collected are dropped.
  static boost::asio::awaitable<platform::FileProviderItems> enumerateAll(
      std::shared_ptr<platform::FileProviderEnumerator> enumerator);
  // Returns once the changes below the domain's root are synchronised, or
  // once nothing is pending after a failed wait. A task already cancelled
  // returns normally; one cancelled after a failed wait gets the cancellation
  // error. A File Provider wait in progress is never interrupted.
  static boost::asio::awaitable<void> waitForAllPendingOperations(Domain domain);
  // The text of the key in the language of the domain's UI_LANGUAGE ("en"
  // without one); the key itself when no table has it.
  static boost::asio::awaitable<std::string> localizedString(Domain domain, std::string key);
  // Removes the File Provider domain with the mode (the framework's raw value)
  // and then forgets the domain's cached manager; on failure the manager stays.
  static boost::asio::awaitable<void> removeFileProviderDomain(
      platform::FileProviderDomain fileProviderDomain, std::int64_t mode, Domain domain);

  // Only inside a store step; "Cannot unwrap domain object id" when the id
  // names no domain record of the store.
  static void deleteDomainRecord(const std::string& id, platform::DomainModelContext& context);
  static bool domainIsNew(const std::string& id, platform::DomainModelContext& context);
  static void setDomainNew(const std::string& id, platform::DomainModelContext& context,
                           bool isNew);

  // The domain leaves the machine: its File Provider domain (removed with the
  // mode while no other operation of the domain holds a slot of its task
  // queue), its files in the container, its record and its override settings;
  // then the domain list is woken. A failing step stops the removal, and the
  // steps before it stay done. Every value of `domainManagersRemoval` drops
  // the cached manager with the File Provider domain.
  static boost::asio::awaitable<void> performDomainRemoval(Domain domain, std::int64_t removalMode,
                                                           bool domainManagersRemoval);
  // Removes the domain's database, write-ahead log, shared-memory file and
  // socket from the container ("No AppDir" without one); a name without a key
  // has none. A key that is not one plain file name is refused before anything
  // is removed; links are removed, never followed.
  static void deleteDomainDatabaseFiles(const Domain& domain);
  // Removes the Logs folders "Vaultrix", "Provider" and "Info" ("No AppDid"
  // without a container); the backend's own log folder stays.
  static void deleteLogFolders();
};

}  // namespace vx
