/*
 * Fetches the password of a given share, directly or through the sharing queue, with the reply's
 * message masked in the log lines.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::getSharePassword(std::string shareId) {
  // For share 7 a 400 reads "400 Unable to get share password from server for shareId 7."; the
  // body is not used, so no part of it enters the exception.
  SharingCall call(
      "getSharePassword",
      "getSharePassword: ", "Failed getting share password from server. Error: ",
      "Failed to deserialize getSharePassword xml: ", SharingCall::BadRequest::statusAndFixedText,
      "Unable to get share password from server for shareId " + shareId + ".");
  // The reply's message is the password.
  call.hidingReplyMessage();
  VaultrixTargets target = VaultrixTargets::getSharePassword(shareId);
  std::string refusal = "Cannot getSharePassword for shareId: " + shareId + " from server";
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedGetSharePassword(std::string shareId) {
  // Each attempt builds its own SharingCall, so the masking is set up anew every time.
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, shareId]() {
    return getSharePassword(shareId);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
