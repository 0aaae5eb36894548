#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<SharePathWithPermissions> VaultrixREST::getSharePathWithPermissions(
    std::string path) {
  // The permission reply is read without failures, so there is no read-error line.
  const SharingCall call(
      "getSharePathWithPermissions", "getSharePathWithPermissions for " + path + ": ",
      "Failed getting getSharePathWithPermissions for path " + path + ". Error: ", "",
      SharingCall::BadRequest::retried);
  VaultrixTargets target = VaultrixTargets::getSharePathWithPermissions(path);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  SharePathWithPermissions permissions = SharePathWithPermissions::fromXml(*reply);
  call.logRecord("Get share path with permissions " + path + ": ", permissions.description());
  co_return permissions;
}

boost::asio::awaitable<SharePathWithPermissions> VaultrixREST::queuedGetSharePathWithPermissions(
    std::string path) {
  std::function<boost::asio::awaitable<SharePathWithPermissions>()> attempt = [this, path]() {
    return getSharePathWithPermissions(path);
  };
  co_return co_await queuedSharing<SharePathWithPermissions>(std::move(attempt));
}

}  // namespace vx
