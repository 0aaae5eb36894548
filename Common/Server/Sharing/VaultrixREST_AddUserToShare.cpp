/*
 * Adds one user to a share, directly or through the sharing queue. Both ways end in
 * addUserToShare, so they share the same log texts and the same treatment of HTTP 400.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::addUserToShare(std::string userId,
                                                                   std::string shareId) {
  const SharingCall call(
      "addUserToShare", "addUserToShare " + userId + " " + shareId + ": ",
      "Failed addUserToShare " + userId + " " + shareId + ". Error: ",
      "Failed to deserialize addUserToShare " + userId + " " + shareId + " xml: ",
      SharingCall::BadRequest::messageElseStatus);
  // The ids are passed without moving them, since the refusal text below still needs both. Both
  // are plain strings, so the compiler would not notice if they were swapped.
  VaultrixTargets target = VaultrixTargets::addUserToShare(userId, shareId);
  std::string refusal = "Cannot addUserToShare for shareId: " + shareId + " and userId: " + userId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedAddUserToShare(std::string userId,
                                                                         std::string shareId) {
  // The ids are captured by value, so the function does not depend on this coroutine's parameters.
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, userId, shareId]() {
    return addUserToShare(userId, shareId);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
