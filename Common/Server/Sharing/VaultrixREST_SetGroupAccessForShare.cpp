#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::setGroupAccessForShare(
    std::string groupId, std::string shareId, GroupAccessForSet permissions) {
  const SharingCall call(
      "setGroupAccessForShare",
      "setGroupAccessForShare shareid: " + shareId + " for groupid: " + groupId + " : ",
      "Failed setGroupAccessForShare " + shareId + ". Error: ",
      "Failed to deserialize setGroupAccessForShare " + shareId + " xml: ",
      SharingCall::BadRequest::messageElseStatus);
  VaultrixTargets target = VaultrixTargets::setGroupAccessForShare(groupId, shareId, permissions);
  std::string refusal = "Cannot setGroupAccessForShare for shareId: " + shareId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedSetGroupAccessForShare(
    std::string groupId, std::string shareId, GroupAccessForSet permissions) {
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, groupId, shareId,
                                                                    permissions]() {
    return setGroupAccessForShare(groupId, shareId, permissions);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
