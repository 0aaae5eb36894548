/*
 * Adds several users to a share in one request, directly or through the sharing queue. The users
 * text and the optional parameters go into the request target, while the log texts built here name
 * the share alone.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::addUsersToShare(
    std::string shareId, std::string users, std::optional<AddUsersToShareHttpParams> params) {
  // 400: the body's message, else "400 BAD_REQUEST"; the table names every 400,
  // so the last fallback, "Unable to add users to share", never comes.
  const SharingCall call("addUsersToShare",
                         "addUsersToShare: ", "Failed addUsersToShare for " + shareId + ". Error: ",
                         "Failed to deserialize addUsersToShare for " + shareId + " xml: ",
                         SharingCall::BadRequest::messageElseStatus);
  // The arguments are not moved, because shareId is used again for the refusal.
  VaultrixTargets target = VaultrixTargets::addUsersToShare(shareId, users, params);
  std::string refusal = "Cannot addUsersToShare for shareId: " + shareId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedAddUsersToShare(
    std::string shareId, std::string users, std::optional<AddUsersToShareHttpParams> params) {
  // Copies of all three arguments travel with the function, and each run passes fresh copies on,
  // so a later attempt sends the same users and parameters as the first.
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, shareId, users,
                                                                    params]() {
    return addUsersToShare(shareId, users, params);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
