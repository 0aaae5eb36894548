/*
 * Fetches the profile settings through one attempt, a retry wrapper and a foreground queue entry,
 * each calling the one before.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<ProfileSettings> VaultrixREST::getProfileSettings() {
  // A 400 ends as a NonRetryableError with "400 BAD_REQUEST", so no fixed text is given.
  const SharingCall call(
      "getProfileSettings", "getProfileSettings: ", "Failed getProfileSettings. Error: ",
      "Failed to deserialize getProfileSettings xml: ", SharingCall::BadRequest::statusOnly);
  VaultrixTargets target = VaultrixTargets::getProfileSettings();
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  co_return call.read([&] { return parseProfileSettings(*reply); });
}

boost::asio::awaitable<ProfileSettings> VaultrixREST::getProfileSettingsWithRetry() {
  std::function<boost::asio::awaitable<ProfileSettings>()> attempt = [this]() {
    return getProfileSettings();
  };
  co_return co_await retryLimitedSharing<ProfileSettings>(std::move(attempt));
}

boost::asio::awaitable<ProfileSettings> VaultrixREST::queuedGetProfileSettings() {
  // The owner must be taken before the await, as the operation reaches the object through a bare
  // this and may run after the caller has let go of it.
  auto self = weak_from_this().lock();
  std::function<boost::asio::awaitable<ProfileSettings>()> operation = [this]() {
    return getProfileSettingsWithRetry();
  };
  co_return co_await queuedForeground<ProfileSettings>(std::move(operation));
}

}  // namespace vx
