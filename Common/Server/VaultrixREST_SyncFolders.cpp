#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<SyncFolderList> VaultrixREST::getSyncFolderListInternal(
    std::vector<std::string> paths) {
  VaultrixTargets target = VaultrixTargets::getSyncFolderList(paths);
  std::string failureText = "Failed getting syncable folder list: ";
  const XmlDocument reply = co_await requestXml(std::move(target), std::move(failureText));
  auto list = SyncFolderList::fromReply(*reply);
  if (!list) {
    throw ServerError::OtherError("Failed getting syncable directories. Invalid XML: " +
                                  replytext::documentText(*reply));
  }
  if (SyncFolderList::refusesAccount(*reply)) {
    throw ServerError::NonRetryableError("Bad user name or count(paths)>200");
  }
  co_return std::move(*list);
}

boost::asio::awaitable<SyncFolderList> VaultrixREST::getSyncFolderListWithRetry(
    std::vector<std::string> paths) {
  std::function<boost::asio::awaitable<SyncFolderList>()> attempt = [this, paths]() {
    return getSyncFolderListInternal(paths);
  };
  co_return co_await retryLimited<SyncFolderList>(std::move(attempt));
}

boost::asio::awaitable<SyncFolderList> VaultrixREST::getSyncFolderList(
    std::vector<std::string> paths) {
  std::function<boost::asio::awaitable<SyncFolderList>()> operation = [this, paths]() {
    return getSyncFolderListWithRetry(paths);
  };
  co_return co_await queuedBackground<SyncFolderList>(std::move(operation));
}

}  // namespace vx
