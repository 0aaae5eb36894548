#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<ShareResp> VaultrixREST::updateShare(
    std::string shareId, std::optional<ShareToSetParams> shareParams) {
  SharingCall call("updateShare", "updateShare " + shareId + ": ",
                   "Failed updating Share " + shareId + ". Error: ",
                   "Failed to deserialize updateshare xml: ", SharingCall::BadRequest::retried);
  // A reply or a failure that echoes the new password never shows it.
  if (shareParams) call.hiding(shareParams->sharePassword);
  VaultrixTargets target = VaultrixTargets::updateShare(shareId, shareParams);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  co_return call.read([&] { return ShareResp::fromXml(XmlLookup(*reply)["shares"]); });
}

boost::asio::awaitable<ShareResp> VaultrixREST::queuedUpdateShare(
    std::string shareId, std::optional<ShareToSetParams> shareParams) {
  std::function<boost::asio::awaitable<ShareResp>()> attempt = [this, shareId, shareParams]() {
    return updateShare(shareId, shareParams);
  };
  co_return co_await queuedSharing<ShareResp>(std::move(attempt));
}

}  // namespace vx
