/*
 * Deletes a share, directly or through the sharing queue, with a fixed error text for HTTP 400.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::deleteShare(std::string shareId) {
  // A 400 becomes a NonRetryableError reading "400 Unable to delete share", whatever the body
  // says; the "400 " is added by badRequestFailure and must not be in the text here.
  const SharingCall call(
      "deleteShare", "deleteShare " + shareId + ": ", "Failed deleteShare " + shareId + ". Error: ",
      "Failed to deserialize deleteShare xml: ", SharingCall::BadRequest::statusAndFixedText,
      "Unable to delete share");
  VaultrixTargets target = VaultrixTargets::deleteShare(shareId);
  std::string refusal = "Cannot deleteShare for shareId: " + shareId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedDeleteShare(std::string shareId) {
  // Each run of the function starts a new deleteShare with its own copy of the id.
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, shareId]() {
    return deleteShare(shareId);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
