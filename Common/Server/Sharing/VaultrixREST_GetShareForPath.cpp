/*
 * Looks up a share by path, with an optional share id, directly or through the sharing queue. It
 * reads the same shares element as getShareForId but writes no info line for the record.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<ShareResp> VaultrixREST::getShareForPath(
    std::string path, std::optional<std::string> shareId) {
  const SharingCall call("getShareForPath", "getShareForPath " + path + ": ",
                         "Failed getting Share " + path + ". Error: ",
                         "Failed to deserialize Share xml: ", SharingCall::BadRequest::retried);
  // The share id goes only into the target; the log texts name the path alone.
  VaultrixTargets target = VaultrixTargets::getShareForPath(path, shareId);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  co_return call.read([&] { return ShareResp::fromXml(XmlLookup(*reply)["shares"]); });
}

boost::asio::awaitable<ShareResp> VaultrixREST::queuedGetShareForPath(
    std::string path, std::optional<std::string> shareId) {
  std::function<boost::asio::awaitable<ShareResp>()> attempt = [this, path, shareId]() {
    return getShareForPath(path, shareId);
  };
  co_return co_await queuedSharing<ShareResp>(std::move(attempt));
}

}  // namespace vx
