/*
 * Fetches the activity items of a share, directly or through the sharing queue. The reply comes as
 * XML and is turned into a vector in the same coroutine.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<std::vector<ShareActivityItem>> VaultrixREST::getShareActivityForShare(
    std::string shareId) {
  // The activity reply is read without failures, so there is no read-error line.
  const SharingCall call("getShareActivityForShare", "getShareActivityForShare: ",
                         "Failed getShareActivityForShare for " + shareId + ". Error: ", "",
                         SharingCall::BadRequest::messageElseFixedText,
                         "Unable to get share activity for share");
  VaultrixTargets target = VaultrixTargets::getShareActivityForShare(shareId);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  // The parser is called without call.read, so an exception from it would pass up unlogged by this
  // call.
  co_return parseShareActivityReply(*reply);
}

boost::asio::awaitable<std::vector<ShareActivityItem>> VaultrixREST::queuedGetShareActivityForShare(
    std::string shareId) {
  std::function<boost::asio::awaitable<std::vector<ShareActivityItem>>()> attempt = [this,
                                                                                     shareId]() {
    return getShareActivityForShare(shareId);
  };
  co_return co_await queuedSharing<std::vector<ShareActivityItem>>(std::move(attempt));
}

}  // namespace vx
