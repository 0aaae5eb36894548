#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::setAllowPublicAccess(
    SetAllowPublicAccess params) {
  const std::string described = params.description();
  SharingCall call("setAllowPublicAccess",
                   "setAllowPublicAccess for shareId " + params.shareId + ": ",
                   "Failed setAllowPublicAccess " + described + ". Error: ",
                   "Failed to deserialize setAllowPublicAccess " + described + " xml: ",
                   SharingCall::BadRequest::messageElseStatus);
  // A reply or a failure that echoes the password never shows it.
  call.hiding(params.sharePassword);
  VaultrixTargets target = VaultrixTargets::setAllowPublicAccess(params);
  std::string refusal = "Cannot setAllowPublicAccess for params: " + params.shareId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedSetAllowPublicAccess(
    SetAllowPublicAccess params) {
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, params]() {
    return setAllowPublicAccess(params);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
