#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::updateShareLink(std::string shareId,
                                                                    std::string oldShareLink,
                                                                    std::string newShareLink,
                                                                    bool notifyUsers) {
  const SharingCall call(
      "updateShareLink", "updateShareLink: ",
      "Failed update share link for share for shareId: " + shareId + ". Error: ",
      "Failed to deserialize updateShareLink xml: ", SharingCall::BadRequest::statusAndFixedText,
      "Unable updateShareLink for shareId: " + shareId + ".");
  VaultrixTargets target =
      VaultrixTargets::updateShareLink(shareId, oldShareLink, newShareLink, notifyUsers);
  std::string refusal = "Cannot updateShareLink for shareId: " + shareId;
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedUpdateShareLink(std::string shareId,
                                                                          std::string oldShareLink,
                                                                          std::string newShareLink,
                                                                          bool notifyUsers) {
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, shareId, oldShareLink,
                                                                    newShareLink, notifyUsers]() {
    return updateShareLink(shareId, oldShareLink, newShareLink, notifyUsers);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
