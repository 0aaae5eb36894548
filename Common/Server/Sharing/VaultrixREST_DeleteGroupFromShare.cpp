/*
 * Removes a group from a share, directly or through the sharing queue. One attempt is a target and
 * a refusal text handed to sharingCommand, with call supplying the log lines and the failure
 * mapping.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::deleteGroupFromShare(std::string groupId,
                                                                         std::string shareId) {
  const SharingCall call(
      "deleteGroupFromShare", "deleteGroupFromShare " + groupId + " " + shareId + ": ",
      "Failed deleteGroupFromShare " + groupId + " " + shareId + ". Error: ",
      "Failed to deserialize deleteGroupFromShare " + groupId + " " + shareId + " xml: ",
      SharingCall::BadRequest::messageElseStatus);
  VaultrixTargets target = VaultrixTargets::deleteGroupFromShare(groupId, shareId);
  std::string refusal =
      "Cannot deleteGroupFromShare for shareId " + shareId + " and groupId " + groupId;
  // The target and the refusal are moved because they are not used again, whereas call stays in
  // this frame and must last until the await ends.
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedDeleteGroupFromShare(
    std::string groupId, std::string shareId) {
  // The function is no coroutine itself: it copies the ids into the frame of deleteGroupFromShare,
  // which then no longer needs the captures.
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, groupId, shareId]() {
    return deleteGroupFromShare(groupId, shareId);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
