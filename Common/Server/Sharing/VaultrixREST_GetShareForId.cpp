/*
 * Looks up a share by its id, logs the parsed record and returns it, directly or through the
 * sharing queue.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<ShareResp> VaultrixREST::getShareForId(std::string shareId) {
  const SharingCall call(
      "getShareForId", "getShareForId " + shareId + ": ",
      "Failed getShareForId " + shareId + ". Error: ", "Failed to deserialize getShareForId xml: ",
      SharingCall::BadRequest::retried);
  VaultrixTargets target = VaultrixTargets::getShareForId(shareId);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  // The shares element is looked up inside the reader, so an XmlReadError from the lookup or from
  // fromXml is logged under this call's name.
  ShareResp share = call.read([&] { return ShareResp::fromXml(XmlLookup(*reply)["shares"]); });
  call.logRecord("Get share for id " + shareId + ": ", share.description());
  co_return share;
}

boost::asio::awaitable<ShareResp> VaultrixREST::queuedGetShareForId(std::string shareId) {
  std::function<boost::asio::awaitable<ShareResp>()> attempt = [this, shareId]() {
    return getShareForId(shareId);
  };
  co_return co_await queuedSharing<ShareResp>(std::move(attempt));
}

}  // namespace vx
