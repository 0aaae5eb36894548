#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<UserAccessForShare> VaultrixREST::getUserAccessForShare(
    std::string shareId) {
  const SharingCall call(
      "getUserAccessForShare", "getUserAccessForShare " + shareId + ": ",
      "Failed getting getUserAccessForShare " + shareId + ". Error: ",
      "Failed to deserialize getUserAccessForShare xml: ", SharingCall::BadRequest::retried);
  VaultrixTargets target = VaultrixTargets::getUserAccessForShare(shareId);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  UserAccessForShare access = call.read([&] { return parseUserAccessForShareReply(*reply); });
  call.logRecord("User access for share " + shareId + ": ", access.description());
  co_return access;
}

boost::asio::awaitable<UserAccessForShare> VaultrixREST::queuedGetUserAccessForShare(
    std::string shareId) {
  std::function<boost::asio::awaitable<UserAccessForShare>()> attempt = [this, shareId]() {
    return getUserAccessForShare(shareId);
  };
  co_return co_await queuedSharing<UserAccessForShare>(std::move(attempt));
}

}  // namespace vx
