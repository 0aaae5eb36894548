#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<std::string> VaultrixREST::getUploadForm(std::string shareId) {
  const SharingCall call("getUploadForm", "getUploadForm: ", "Failed getUploadForm. Error: ", "",
                         SharingCall::BadRequest::messageElseFixedText,
                         "Unable to get upload form");
  VaultrixTargets target = VaultrixTargets::getUploadForm(shareId);
  co_return co_await sharingText(std::move(target), call);
}

boost::asio::awaitable<std::string> VaultrixREST::queuedGetUploadForm(std::string shareId) {
  std::function<boost::asio::awaitable<std::string>()> attempt = [this, shareId]() {
    return getUploadForm(shareId);
  };
  co_return co_await queuedSharing<std::string>(std::move(attempt));
}

}  // namespace vx
