/*
 * Removes one user from a share, directly or through the sharing queue. The share id comes first
 * throughout, the reverse of addUserToShare.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::deleteUserFromShare(std::string shareId,
                                                                        std::string userId) {
  // Both ids stand in the log lines in parameter order: share 7 and user 12 give
  // "deleteUserFromShare 7 12: ".
  const SharingCall call(
      "deleteUserFromShare", "deleteUserFromShare " + shareId + " " + userId + ": ",
      "Failed deleteUserFromShare " + shareId + " " + userId + ". Error: ",
      "Failed to deserialize deleteUserFromShare " + shareId + " " + userId + " xml: ",
      SharingCall::BadRequest::messageElseStatus);
  VaultrixTargets target = VaultrixTargets::deleteUserFromShare(shareId, userId);
  std::string refusal = "Cannot deleteUserFromShare for shareId: " + shareId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedDeleteUserFromShare(std::string shareId,
                                                                              std::string userId) {
  // The order must stay shareId, then userId, in the call below; swapped strings would compile and
  // address the wrong entries.
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, shareId, userId]() {
    return deleteUserFromShare(shareId, userId);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
