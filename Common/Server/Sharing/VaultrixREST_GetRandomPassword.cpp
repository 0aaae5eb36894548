/*
 * Asks the server for a random password, directly or through the sharing queue, and keeps the
 * reply's message out of the log lines.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::getRandomPassword() {
  // The call is not const, because hidingReplyMessage changes it; that must happen before
  // sharingCommand gets it, or the reply could be logged unmasked.
  SharingCall call(
      "getRandomPassword",
      "getRandomPassword: ", "Failed getting random password from server. Error: ",
      "Failed to deserialize getRandomPassword xml: ", SharingCall::BadRequest::statusAndFixedText,
      "Unable to get random password from server.");
  // The reply's message is the password.
  call.hidingReplyMessage();
  VaultrixTargets target = VaultrixTargets::getRandomPassword();
  std::string refusal = "Cannot getRandomPassword from server";
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedGetRandomPassword() {
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this]() {
    return getRandomPassword();
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
