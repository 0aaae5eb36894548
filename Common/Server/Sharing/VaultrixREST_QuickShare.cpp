#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<ShareResp> VaultrixREST::quickShare(std::string path) {
  const SharingCall call(
      "quickShare", "quickShare " + path + ": ", "Failed quickShare " + path + ". Error: ",
      "Failed to deserialize quickShare xml: ", SharingCall::BadRequest::retried);
  VaultrixTargets target = VaultrixTargets::quickShare(path);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  ShareResp share = call.read([&] { return ShareResp::fromXml(XmlLookup(*reply)["shares"]); });
  call.logRecord("Quick Share " + path + ": ", share.description());
  co_return share;
}

boost::asio::awaitable<ShareResp> VaultrixREST::queuedQuickShare(std::string path) {
  std::function<boost::asio::awaitable<ShareResp>()> attempt = [this, path]() {
    return quickShare(path);
  };
  co_return co_await queuedSharing<ShareResp>(std::move(attempt));
}

}  // namespace vx
