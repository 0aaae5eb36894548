/*
 * Adds a group to a share, either as one direct attempt or through the sharing queue. The direct
 * method prepares the log texts, target and refusal, and sharingCommand does the exchange; the
 * queued one wraps the direct one.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<CommandResult> VaultrixREST::addGroupToShare(std::string groupId,
                                                                    std::string shareId) {
  const SharingCall call(
      "addGroupToShare", "addGroupToShare " + groupId + " " + shareId + ": ",
      "Failed addGroupToShare " + groupId + " " + shareId + ". Error: ",
      "Failed to deserialize addGroupToShare " + groupId + " " + shareId + " xml: ",
      SharingCall::BadRequest::messageElseStatus);
  VaultrixTargets target = VaultrixTargets::addGroupToShare(groupId, shareId);
  std::string refusal = "Cannot addGroupToShare for shareId " + shareId + " and groupId " + groupId;
  // Awaiting here keeps call alive in this coroutine's frame until the command has finished.
  co_return co_await sharingCommand(std::move(target), call, std::move(refusal));
}

boost::asio::awaitable<CommandResult> VaultrixREST::queuedAddGroupToShare(std::string groupId,
                                                                          std::string shareId) {
  // A function is passed and not an awaitable, because an awaitable can be awaited only once and
  // each attempt needs a new one.
  std::function<boost::asio::awaitable<CommandResult>()> attempt = [this, groupId, shareId]() {
    return addGroupToShare(groupId, shareId);
  };
  co_return co_await queuedSharing<CommandResult>(std::move(attempt));
}

}  // namespace vx
