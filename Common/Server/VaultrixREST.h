#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Errors/HttpError.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Server/Http/CancellableTask.h"
#include "Common/Server/Http/DynamicProvider.h"
#include "Common/Server/Http/MemoryCookieStorage.h"
#include "Common/Server/Http/NetworkStatusPlugin.h"
#include "Common/Server/Http/ProxyInfo.h"
#include "Common/Server/Model/AuthInfo.h"
#include "Common/Server/Model/FileListing.h"
#include "Common/Server/Model/ProviderFileExtraInfo.h"
#include "Common/Server/Model/RMCCommand.h"
#include "Common/Server/Model/ServerInfo.h"
#include "Common/Server/Model/SyncFolderList.h"
#include "Common/Server/Model/VXSystemStatus.h"
#include "Common/Server/Model/WebSocketInfo.h"
#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/CommandResult.h"
#include "Common/Server/Sharing/ConfigSetting.h"
#include "Common/Server/Sharing/CustomizationRecord.h"
#include "Common/Server/Sharing/EmailStatus.h"
#include "Common/Server/Sharing/GroupAccessForShare.h"
#include "Common/Server/Sharing/ProfileSettings.h"
#include "Common/Server/Sharing/SearchGroupsPage.h"
#include "Common/Server/Sharing/SearchProfilesPage.h"
#include "Common/Server/Sharing/ShareActivityItem.h"
#include "Common/Server/Sharing/SharePathWithPermissions.h"
#include "Common/Server/Sharing/ShareResp.h"
#include "Common/Server/Sharing/SharingCall.h"
#include "Common/Server/Sharing/UserAccessForShare.h"
#include "Common/Server/Upload/FileInputStream.h"
#include "Common/Server/Upload/FileUpload.h"
#include "Common/Server/Upload/UploadChunk.h"
#include "Common/Server/Upload/UploadFileHandle.h"
#include "Common/Server/VaultrixTargets.h"
#include "Common/Utilities/LimitedTaskQueue.h"
#include "stelvo_domains.pb.h"

namespace vx {

// The client object of one use of a domain's connection.
//
// How a call is written (each layer calls the one below):
//   1. target:  a VaultrixTargets case built from serverI and the arguments;
//   2. request: `requestXml(target, failureText)` sends it through `provider()` and
//      returns the reply's XML document, or throws the mapped failure (401 ->
//      SessionError, a retryable status -> RetryableError "503 SERVICE_UNAVAILABLE",
//      a connection failure -> RetryableError with its description, a cancelled
//      request -> the HttpError itself, anything else -> errorFromResponse);
//      calls with their own status rules await `send(target)` and catch HttpError;
//   3. retry:   `retryLimited<T>(attempt)` (back-off, one re-authentication and one
//      repeat after a SessionError); the sharing calls use `retryLimitedSharing<T>`;
//   4. queue:   `queuedForeground<T>(op)` / `queuedBackground<T>(op)` hold one of the
//      three slots of the queue around the retrying form.
// Build it with std::make_shared: the sharing loop holds it weakly.
class VaultrixREST : public std::enable_shared_from_this<VaultrixREST> {
 public:
  using NetworkErrorCallback =
      std::function<boost::asio::awaitable<void>(Setting::NetworkConnectionErrorType)>;
  using ReauthenticateCallback =
      std::function<boost::asio::awaitable<std::int64_t>(std::int64_t cookieGeneration)>;
  // Suspends for the back-off delay; tests shorten the clock here, not the rule.
  using DelayFunction = std::function<boost::asio::awaitable<void>(std::uint64_t nanoseconds)>;
  // Stores a COOKIES value (the jar with its generation) for the domain.
  using CookiePersister = std::function<boost::asio::awaitable<void>(std::string cookiesJson)>;
  using XmlDocument = std::shared_ptr<pugi::xml_document>;

  // Stands in for a server URL that does not parse; it can never resolve.
  static constexpr const char* placeholderHost = "server-url-not-set.invalid";
  static constexpr const char* userAgent = "Corvexa Quorle macOS";
  static constexpr std::uint64_t maxDelayNanoseconds = 300'000'000'000ULL;

  VaultrixREST(ServerInfo serverInfo, bool waitsForConnectivity, ProxyInfo proxyInfo, int maxRetry);
  virtual ~VaultrixREST() = default;
  VaultrixREST(const VaultrixREST&) = delete;
  VaultrixREST& operator=(const VaultrixREST&) = delete;

  // ---- Session -------------------------------------------------------------
  // Rebuilds both providers with the new time-out; their results no longer
  // reach the network-status plugin. Requests already sent keep their session.
  virtual void setRequestTimeout(double seconds);
  // Logs in again after a session error; returns the cookie generation after it.
  virtual boost::asio::awaitable<std::int64_t> reauthenticate(std::int64_t cookieGeneration);
  // Sets the jar's generation and hands the COOKIES value to `cookiePersister`.
  boost::asio::awaitable<void> persistCookies(std::int64_t cookieGeneration);

  std::shared_ptr<const VXProvider> provider() const;
  std::shared_ptr<const DynamicProvider> dynamicProvider() const;
  const std::string& baseURL() const { return baseURL_; }

  // ---- Requests ------------------------------------------------------------
  // One request through `provider()`: the reply, or the HTTP layer's failure.
  boost::asio::awaitable<HttpResponse> send(VaultrixTargets target) const;
  // One XML-reply request: the parsed body (a body that is not XML gives a
  // document without elements), or the mapped failure.
  boost::asio::awaitable<XmlDocument> requestXml(VaultrixTargets target,
                                                 std::string failureText) const;
  // Its callback form: exactly one of the callbacks runs, once, on the pool.
  std::shared_ptr<CancellableTask> requestXml(
      VaultrixTargets target, std::string failureText, std::function<void(XmlDocument)> success,
      std::function<void(std::exception_ptr)> failure) const;

  // ---- Failure mapping -----------------------------------------------------
  // The shared mapping of a failed request, after logging it. `failureText`
  // prefixes the error log of what falls through to errorFromResponse.
  static std::exception_ptr mapFailure(const HttpError& error, const std::string& failureText);
  // The steps every failure mapping starts with, after logging the request: a
  // cancelled request stays as it came; 401 is SessionError (when `sessionCase`);
  // a retryable status (with the server's message when `statusWithMessage`) or
  // a lost connection is RetryableError. Null when the caller's own rule decides.
  static std::exception_ptr mapCommonFailure(const HttpError& error, bool sessionCase = true,
                                             bool statusWithMessage = false);
  static void logRequestError(const HttpError& error);
  // The text of that debug line.
  static std::string requestErrorText(const HttpError& error);
  // A transport failure of one of the connection kinds; never a cancelled request.
  static bool isNetworkConnectionError(const HttpError& error);
  // The text of a reply's commands/command/message, when it holds exactly one.
  static std::optional<std::string> commandMessageOf(const HttpResponse& response);
  // The reply's commands/command/message as a CustomError, else the error itself.
  static std::exception_ptr errorFromResponse(const HttpError& error);
  static std::string errorMessage(long statusCode, const HttpResponse* response, bool messageOnly);
  // The configured URL with its scheme replaced by "https".
  static std::string normalizedServerURL(const ServerInfo& serverInfo);
  // The base URL of a server URL text: the placeholder host when it does not parse.
  static std::string baseURLFor(const std::string& serverURL);

  // ---- Retry and queues ----------------------------------------------------
  // 2^attempt s plus up to 1 s of jitter, capped at 300 s; logs "Delay <s>".
  static std::uint64_t getDelayInNanoseconds(int attempt);

  template <class T>
  boost::asio::awaitable<T> retryLimited(std::function<boost::asio::awaitable<T>()> attempt);
  template <class T>
  boost::asio::awaitable<T> retryLimitedSharing(std::function<boost::asio::awaitable<T>()> attempt);
  template <class T>
  boost::asio::awaitable<T> queuedForeground(std::function<boost::asio::awaitable<T>()> operation);
  template <class T>
  boost::asio::awaitable<T> queuedBackground(std::function<boost::asio::awaitable<T>()> operation);

  // ---- Fields --------------------------------------------------------------
  const ServerInfo serverI;
  const ProxyInfo proxyI;
  // Set by the service right after construction, before the first call.
  NetworkErrorCallback networkErrorCallback;
  ReauthenticateCallback reauthenticateCallback;
  CookiePersister cookiePersister;
  DelayFunction delayFunction;
  const std::shared_ptr<NetworkStatusPlugin> networkStatusPlugin;
  bool isOfflineOnlyAccess = false;
  bool isAdmin = false;
  LimitedTaskQueue limitedTaskQueueForForegroundOps{3};
  LimitedTaskQueue limitedTaskQueueForBackgroundOps{3};
  std::atomic<std::uint64_t> loginCounter{0};
  std::atomic<std::uint64_t> networkCallCounter{0};
  const std::shared_ptr<MemoryCookieStorage> cookieStorage;
  const int maxRetry;

  // ==== Calls of the login, listing, upload, status and other areas ==========
  // (declared here by their areas; defined in VaultrixREST_<Area>.cpp)
  // Login and two-factor.
  virtual boost::asio::awaitable<void> loginInternal();
  boost::asio::awaitable<void> login2FAInternal(std::string twoFAToken, std::string twoFACode);
  static std::vector<SingleUiEvent::MethodsFor2FA> parseMfaConfigured(const std::string& text);
  // Takes the cookies of a login reply when the jar holds none yet.
  void storeCookies(const HttpResponse* response);
  boost::asio::awaitable<XmlDocument> send2FAOTPInternal(std::string twoFAToken,
                                                         std::int64_t methodType);
  // Asks for a one-time code by another method; returns the new challenge token.
  boost::asio::awaitable<std::string> select2FAMethod(std::string twoFAToken,
                                                      SingleUiEvent::MethodsFor2FA method);
  boost::asio::awaitable<void> rmcUpgradeCheck(ServerInfo serverInfo, bool ackStatus,
                                               std::string ackTime,
                                               std::optional<std::string> statusMessage);
  boost::asio::awaitable<void> rmcUpgradeCheckInternal(ServerInfo serverInfo, bool ackStatus,
                                                       std::string ackTime,
                                                       std::optional<std::string> statusMessage);

  // Remote management and device access.
  boost::asio::awaitable<std::vector<RMCCommand>> getRMCCommands();
  boost::asio::awaitable<std::vector<RMCCommand>> getRMCCommandsInternal();
  boost::asio::awaitable<bool> ackRMCCommandsInternal(std::vector<RMCCommand> commands);
  boost::asio::awaitable<void> registerDeviceForRMC();
  boost::asio::awaitable<void> registerDeviceForRMCInternal();
  boost::asio::awaitable<SingleUiEvent::DevAuthRequiredType> requestDeviceAccess();
  boost::asio::awaitable<SingleUiEvent::DevAuthRequiredType> requestDeviceAccessInternal();

  // File records and listings.
  boost::asio::awaitable<ProviderFileExtraInfo> recordForFileAtPath(std::string path);
  boost::asio::awaitable<ProviderFileExtraInfo> recordForFileAtPathRetrying(std::string path);
  boost::asio::awaitable<ProviderFileExtraInfo> recordForFileAtPathOnce(std::string path);
  static std::optional<std::string> recordPath(const replytext::Record& record);
  boost::asio::awaitable<FileListing> listFilesForPath(std::string path, FileSort sort,
                                                       bool ascending, bool forceCheckCSLock);
  boost::asio::awaitable<FileListing> listFilesForPathInternal(std::string path, FileSort sort,
                                                               bool ascending);

  // Upload, in chunks, on the background queue.
  boost::asio::awaitable<void> queuedUpload(FileUpload upload);
  boost::asio::awaitable<void> uploadWithRetry(FileUpload upload,
                                               std::shared_ptr<UploadFileHandle> fileHandle);
  // One chunk; returns when the server accepted it.
  boost::asio::awaitable<void> upload(std::shared_ptr<FileInputStream> stream, UploadChunk chunk,
                                      const FileUpload& upload);

  // Sync folders, system status, real-time channel.
  boost::asio::awaitable<SyncFolderList> getSyncFolderList(std::vector<std::string> paths);
  boost::asio::awaitable<SyncFolderList> getSyncFolderListWithRetry(std::vector<std::string> paths);
  boost::asio::awaitable<SyncFolderList> getSyncFolderListInternal(std::vector<std::string> paths);
  boost::asio::awaitable<VXSystemStatus> getSystemStatus();
  boost::asio::awaitable<VXSystemStatus> getSystemStatusWithRetry();
  boost::asio::awaitable<VXSystemStatus> getSystemStatusInternal();
  boost::asio::awaitable<WebSocketInfo> getRTMConnect();
  boost::asio::awaitable<WebSocketInfo> getRTMConnectWithRetry();
  boost::asio::awaitable<WebSocketInfo> getRTMConnectInternal();
  boost::asio::awaitable<void> getRTMPingInternal(std::string clientTokenId, std::string pingId);

  // Images, session lock, authentication information.
  std::filesystem::path applicationImageDirectory() const;
  boost::asio::awaitable<std::filesystem::path> downloadProfileImage();
  boost::asio::awaitable<std::filesystem::path> downloadBrandImage(std::string type);
  boost::asio::awaitable<void> lockSessionInternal();
  boost::asio::awaitable<AuthInfo> getAuthInfo();
  boost::asio::awaitable<AuthInfo> getAuthInfoInternal();

  // Sleeps the back-off before retry attempt `attempt` (the loops of the areas).
  boost::asio::awaitable<void> waitBeforeAttempt(int attempt);
  // Repeats an attempt after RetryableError only, up to maxRetry more times,
  // the last at once; a SessionError goes to the caller without a new login.
  boost::asio::awaitable<void> retryWithoutReauthentication(
      std::function<boost::asio::awaitable<void>()> attempt);
  // The failure mapping of the calls that have no session case: a retryable
  // status or a lost connection is RetryableError, the rest errorFromResponse.
  static std::exception_ptr mapFailureWithoutSession(const HttpError& error,
                                                     const std::string& failureText);
  // ==== End of the area calls ================================================

  // ==== Sharing calls ========================================================
  // (defined in Sharing/VaultrixREST_<Call>.cpp) Each call has a queued entry
  // (a foreground slot around the sharing loop) and its inner operation, which
  // sends one request through `dynamicProvider()` and reads the reply.
  // The reply of a command call; a missing result element is the
  // NonRetryableError "Result element not found", the rest XML read errors.
  static CommandResult parseCommandResult(const pugi::xml_node& document);
  // sendsharetoemail/emailstatus: status (required, true only for "1"), reason.
  static EmailStatus parseEmailStatus(const pugi::xml_node& document);
  // config/setting/param and value, both required.
  static ConfigSetting parseConfigSetting(const pugi::xml_node& document);
  // settings/profilesettings with its six children, all required.
  static ProfileSettings parseProfileSettings(const pugi::xml_node& document);
  // From the customdata element; never fails.
  static CustomizationRecord parseCustomizationData(const XmlLookup& customdata);
  // One sharing request: the reply body parsed (and logged), or the failure
  // mapped by the call.
  boost::asio::awaitable<XmlDocument> sharingXml(VaultrixTargets target,
                                                 const SharingCall& call) const;
  // Its form for the replies that are text; a body that is no UTF-8 fails.
  boost::asio::awaitable<std::string> sharingText(VaultrixTargets target,
                                                  const SharingCall& call) const;
  // A command call: its reply when the result is 1, else NonRetryableError
  // "<refusal> - result <n>".
  boost::asio::awaitable<CommandResult> sharingCommand(VaultrixTargets target,
                                                       const SharingCall& call,
                                                       std::string refusal) const;
  // The queued entry of every sharing call: the caller keeps the client alive.
  template <class T>
  boost::asio::awaitable<T> queuedSharing(std::function<boost::asio::awaitable<T>()> attempt);

  // Share records.
  boost::asio::awaitable<ShareResp> queuedGetShareForPath(std::string path,
                                                          std::optional<std::string> shareId);
  boost::asio::awaitable<ShareResp> getShareForPath(std::string path,
                                                    std::optional<std::string> shareId);
  boost::asio::awaitable<ShareResp> queuedGetShareForId(std::string shareId);
  boost::asio::awaitable<ShareResp> getShareForId(std::string shareId);
  boost::asio::awaitable<ShareResp> queuedQuickShare(std::string path);
  boost::asio::awaitable<ShareResp> quickShare(std::string path);
  boost::asio::awaitable<ShareResp> queuedUpdateShare(std::string shareId,
                                                      std::optional<ShareToSetParams> shareParams);
  boost::asio::awaitable<ShareResp> updateShare(std::string shareId,
                                                std::optional<ShareToSetParams> shareParams);
  boost::asio::awaitable<CommandResult> queuedDeleteShare(std::string shareId);
  boost::asio::awaitable<CommandResult> deleteShare(std::string shareId);

  // Users and groups of a share.
  boost::asio::awaitable<UserAccessForShare> queuedGetUserAccessForShare(std::string shareId);
  boost::asio::awaitable<UserAccessForShare> getUserAccessForShare(std::string shareId);
  boost::asio::awaitable<GroupAccessForShare> queuedGetGroupAccessForShare(std::string shareId);
  boost::asio::awaitable<GroupAccessForShare> getGroupAccessForShare(std::string shareId);
  boost::asio::awaitable<CommandResult> queuedAddUsersToShare(
      std::string shareId, std::string users, std::optional<AddUsersToShareHttpParams> params);
  boost::asio::awaitable<CommandResult> addUsersToShare(
      std::string shareId, std::string users, std::optional<AddUsersToShareHttpParams> params);
  boost::asio::awaitable<CommandResult> queuedAddUserToShare(std::string userId,
                                                             std::string shareId);
  boost::asio::awaitable<CommandResult> addUserToShare(std::string userId, std::string shareId);
  boost::asio::awaitable<CommandResult> queuedDeleteUserFromShare(std::string shareId,
                                                                  std::string userId);
  boost::asio::awaitable<CommandResult> deleteUserFromShare(std::string shareId,
                                                            std::string userId);
  boost::asio::awaitable<CommandResult> queuedSetUserAccessForShare(std::string shareId,
                                                                    std::string userId,
                                                                    UserAccessForSet permissions);
  boost::asio::awaitable<CommandResult> setUserAccessForShare(std::string shareId,
                                                              std::string userId,
                                                              UserAccessForSet permissions);
  boost::asio::awaitable<CommandResult> queuedAddGroupToShare(std::string groupId,
                                                              std::string shareId);
  boost::asio::awaitable<CommandResult> addGroupToShare(std::string groupId, std::string shareId);
  boost::asio::awaitable<CommandResult> queuedDeleteGroupFromShare(std::string groupId,
                                                                   std::string shareId);
  boost::asio::awaitable<CommandResult> deleteGroupFromShare(std::string groupId,
                                                             std::string shareId);
  boost::asio::awaitable<CommandResult> queuedSetGroupAccessForShare(std::string groupId,
                                                                     std::string shareId,
                                                                     GroupAccessForSet permissions);
  boost::asio::awaitable<CommandResult> setGroupAccessForShare(std::string groupId,
                                                               std::string shareId,
                                                               GroupAccessForSet permissions);

  // Searches.
  boost::asio::awaitable<SearchGroupsPage> queuedSearchGroups(std::optional<std::int64_t> start,
                                                              std::optional<std::int64_t> limit,
                                                              std::optional<std::string> filter);
  boost::asio::awaitable<SearchGroupsPage> searchGroups(std::optional<std::int64_t> start,
                                                        std::optional<std::int64_t> limit,
                                                        std::optional<std::string> filter);
  boost::asio::awaitable<SearchProfilesPage> queuedSearchProfiles(
      std::optional<std::string> filter, std::optional<std::string> context,
      std::optional<std::string> contextFilter, std::optional<std::string> shareId,
      std::optional<std::string> groupId, std::optional<std::int64_t> start,
      std::optional<std::int64_t> limit);
  boost::asio::awaitable<SearchProfilesPage> searchProfiles(
      std::optional<std::string> filter, std::optional<std::string> context,
      std::optional<std::string> contextFilter, std::optional<std::string> shareId,
      std::optional<std::string> groupId, std::optional<std::int64_t> start,
      std::optional<std::int64_t> limit);

  // Links, templates and forms.
  boost::asio::awaitable<CommandResult> queuedUpdateShareLink(std::string shareId,
                                                              std::string oldShareLink,
                                                              std::string newShareLink,
                                                              bool notifyUsers);
  boost::asio::awaitable<CommandResult> updateShareLink(std::string shareId,
                                                        std::string oldShareLink,
                                                        std::string newShareLink, bool notifyUsers);
  boost::asio::awaitable<std::string> queuedGetEmailTemplate(
      std::string templateName, std::optional<std::string> shareName,
      std::optional<std::string> shareUrl, std::optional<std::string> shareLocation,
      std::optional<std::string> toEmailId, std::optional<std::string> email,
      std::optional<bool> keepUserPlaceholders);
  boost::asio::awaitable<std::string> getEmailTemplate(std::string templateName,
                                                       std::optional<std::string> shareName,
                                                       std::optional<std::string> shareUrl,
                                                       std::optional<std::string> shareLocation,
                                                       std::optional<std::string> toEmailId,
                                                       std::optional<std::string> email,
                                                       std::optional<bool> keepUserPlaceholders);
  boost::asio::awaitable<std::string> queuedGetUploadForm(std::string shareId);
  boost::asio::awaitable<std::string> getUploadForm(std::string shareId);

  // Public access and passwords.
  boost::asio::awaitable<CommandResult> queuedSetAllowPublicAccess(SetAllowPublicAccess params);
  boost::asio::awaitable<CommandResult> setAllowPublicAccess(SetAllowPublicAccess params);
  boost::asio::awaitable<CommandResult> queuedGetSharePassword(std::string shareId);
  boost::asio::awaitable<CommandResult> getSharePassword(std::string shareId);
  boost::asio::awaitable<CommandResult> queuedGetRandomPassword();
  boost::asio::awaitable<CommandResult> getRandomPassword();

  // E-mail.
  boost::asio::awaitable<EmailStatus> queuedSendShareToEmail(
      std::string from, std::string toEmailId, std::string shareName, std::string shareLocation,
      std::string url, std::string message, std::string publicShare, std::string replyTo,
      std::string userId, std::optional<bool> sharePassword);
  boost::asio::awaitable<EmailStatus> sendShareToEmail(std::string from, std::string toEmailId,
                                                       std::string shareName,
                                                       std::string shareLocation, std::string url,
                                                       std::string message, std::string publicShare,
                                                       std::string replyTo, std::string userId,
                                                       std::optional<bool> sharePassword);
  boost::asio::awaitable<ConfigSetting> queuedGetEmailSubject(
      std::string param, std::optional<std::string> toEmailId,
      std::optional<bool> keepUserPlaceholders);
  boost::asio::awaitable<ConfigSetting> getEmailSubject(std::string param,
                                                        std::optional<std::string> toEmailId,
                                                        std::optional<bool> keepUserPlaceholders);

  // Activity and path permissions.
  boost::asio::awaitable<std::vector<ShareActivityItem>> queuedGetShareActivityForShare(
      std::string shareId);
  boost::asio::awaitable<std::vector<ShareActivityItem>> getShareActivityForShare(
      std::string shareId);
  boost::asio::awaitable<SharePathWithPermissions> queuedGetSharePathWithPermissions(
      std::string path);
  boost::asio::awaitable<SharePathWithPermissions> getSharePathWithPermissions(std::string path);

  // Profile settings and customisation data.
  boost::asio::awaitable<ProfileSettings> queuedGetProfileSettings();
  boost::asio::awaitable<ProfileSettings> getProfileSettingsWithRetry();
  boost::asio::awaitable<ProfileSettings> getProfileSettings();
  boost::asio::awaitable<CustomizationRecord> queuedGetCustomizationData();
  boost::asio::awaitable<CustomizationRecord> getCustomizationDataWithRetry();
  boost::asio::awaitable<CustomizationRecord> getCustomizationData();
  // ==== End of the sharing calls =============================================

 private:
  enum class Outcome { retry, reauthenticate, giveUp };
  static Outcome classify(const std::exception_ptr& failure);
  // Sleeps before attempt `attempt`; a cancelled sleep ends the run.
  boost::asio::awaitable<void> backOff(int attempt);
  boost::asio::awaitable<void> report(Setting::NetworkConnectionErrorType kind);
  template <class T>
  boost::asio::awaitable<T> queued(LimitedTaskQueue& queue,
                                   std::function<boost::asio::awaitable<T>()> operation);

  std::string baseURL_;
  mutable std::mutex providersMutex_;
  std::shared_ptr<const VXProvider> provider_;
  std::shared_ptr<const DynamicProvider> dynamicProvider_;
};

template <class T>
boost::asio::awaitable<T> VaultrixREST::retryLimited(
    std::function<boost::asio::awaitable<T>()> attempt) {
  static_assert(!std::is_void_v<T>, "an attempt returns a value");
  // Held for the run: the loop may outlive its caller's reference.
  auto keepAlive = weak_from_this().lock();
  std::int64_t generation = cookieStorage->cookieGeneration();
  const int retries = maxRetry;
  if (retries <= 0) co_return co_await attempt();
  for (int k = 0;; ++k) {
    if (k > 0) co_await backOff(k);
    std::exception_ptr failure;
    try {
      co_return co_await attempt();
    } catch (...) {
      failure = std::current_exception();
    }
    Outcome outcome = classify(failure);
    if (outcome == Outcome::giveUp) std::rethrow_exception(failure);
    if (outcome == Outcome::reauthenticate) {
      co_await reauthenticate(generation);
      co_return co_await attempt();
    }
    if (k + 1 == retries) co_return co_await attempt();
  }
}

template <class T>
boost::asio::awaitable<T> VaultrixREST::retryLimitedSharing(
    std::function<boost::asio::awaitable<T>()> attempt) {
  static_assert(!std::is_void_v<T>, "an attempt returns a value");
  auto self = weak_from_this().lock();
  if (!self) throw CustomError("retryLimited lost self");
  std::int64_t generation = cookieStorage->cookieGeneration();
  const int retries = maxRetry;
  for (int k = 0; retries > 0; ++k) {
    std::optional<T> value;
    std::exception_ptr failure;
    try {
      value.emplace(co_await attempt());
    } catch (...) {
      failure = std::current_exception();
    }
    if (value) {
      co_await report(Setting::NoError);
      co_return std::move(*value);
    }
    Outcome outcome = classify(failure);
    if (outcome == Outcome::giveUp) std::rethrow_exception(failure);
    if (outcome == Outcome::reauthenticate) {
      co_await report(Setting::SessionError);
      generation = co_await reauthenticate(generation);
    }
    if (k + 1 == retries) break;
    co_await backOff(k + 1);
  }
  T last = co_await attempt();
  co_await report(Setting::NoError);
  co_return last;
}

template <class T>
boost::asio::awaitable<T> VaultrixREST::queuedSharing(
    std::function<boost::asio::awaitable<T>()> attempt) {
  // Held for the whole call: the sharing loop only holds the client weakly.
  auto self = weak_from_this().lock();
  std::function<boost::asio::awaitable<T>()> loop = [this, attempt = std::move(attempt)]() {
    return retryLimitedSharing<T>(attempt);
  };
  co_return co_await queuedForeground<T>(std::move(loop));
}

template <class T>
boost::asio::awaitable<T> VaultrixREST::queued(
    LimitedTaskQueue& queue, std::function<boost::asio::awaitable<T>()> operation) {
  co_await queue.addToQueue();
  std::exception_ptr failure;
  std::optional<T> value;
  try {
    value.emplace(co_await operation());
  } catch (...) {
    failure = std::current_exception();
  }
  queue.release();
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*value);
}

template <class T>
boost::asio::awaitable<T> VaultrixREST::queuedForeground(
    std::function<boost::asio::awaitable<T>()> operation) {
  co_return co_await queued<T>(limitedTaskQueueForForegroundOps, std::move(operation));
}

template <class T>
boost::asio::awaitable<T> VaultrixREST::queuedBackground(
    std::function<boost::asio::awaitable<T>()> operation) {
  co_return co_await queued<T>(limitedTaskQueueForBackgroundOps, std::move(operation));
}

}  // namespace vx
