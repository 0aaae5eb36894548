#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::setUserAccessForShare(
    std::string shareId, std::string userId, UserAccessForSet permissions) {
  const SharingCall call("setUserAccessForShare", "setUserAccessForShare: ",
                         "Failed set user access for share for shareId: " + shareId + ". Error: ",
                         "Failed to deserialize setUserAccessForShare xml: ",
                         SharingCall::BadRequest::statusAndFixedText,
                         "Unable setUserAccessForShare for shareId: " + shareId + ".");
  VaultrixTargets target = VaultrixTargets::setUserAccessForShare(shareId, userId, permissions);
  std::string refusal = "Cannot setUserAccessForShare for shareId: " + shareId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedSetUserAccessForShare(
    std::string shareId, std::string userId, UserAccessForSet permissions) {
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, shareId, userId,
                                                                    permissions]() {
    return setUserAccessForShare(shareId, userId, permissions);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
