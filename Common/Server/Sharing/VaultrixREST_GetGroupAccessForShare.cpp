/*
 * Reads which groups have access to a share and logs the parsed result, directly or through the
 * sharing queue.
 */
#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<GroupAccessForShare> VaultrixREST::getGroupAccessForShare(
    std::string shareId) {
  // With the retried rule, badRequestFailure returns null for a 400, and mapFailure then makes it
  // a RetryableError through the status table.
  const SharingCall call(
      "getGroupAccessForShare", "getGroupAccessForShare " + shareId + ": ",
      "Failed getting getGroupAccessForShare " + shareId + ". Error: ",
      "Failed to deserialize getGroupAccessForShare xml: ", SharingCall::BadRequest::retried);
  VaultrixTargets target = VaultrixTargets::getGroupAccessForShare(shareId);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  // The result is kept in a variable so that it can be logged first; if parsing throws, no info
  // line is written.
  GroupAccessForShare access = call.read([&] { return parseGroupAccessReply(*reply); });
  call.logRecord("Group access for share " + shareId + ": ", access.description());
  co_return access;
}

boost::asio::awaitable<GroupAccessForShare> VaultrixREST::queuedGetGroupAccessForShare(
    std::string shareId) {
  std::function<boost::asio::awaitable<GroupAccessForShare>()> attempt = [this, shareId]() {
    return getGroupAccessForShare(shareId);
  };
  co_return co_await queuedSharing<GroupAccessForShare>(std::move(attempt));
}

}  // namespace vx
