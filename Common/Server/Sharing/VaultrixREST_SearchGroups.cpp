#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<SearchGroupsPage> VaultrixREST::searchGroups(
    std::optional<std::int64_t> start, std::optional<std::int64_t> limit,
    std::optional<std::string> filter) {
  // The group reply is read without failures, so there is no read-error line.
  const SharingCall call("searchGroups", "searchGroups: ", "Failed searchGroups. Error: ", "",
                         SharingCall::BadRequest::messageElseFixedText, "Unable to search groups");
  VaultrixTargets target = VaultrixTargets::searchGroups(start, limit, filter);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  co_return parseSearchGroupsReply(*reply);
}

boost::asio::awaitable<SearchGroupsPage> VaultrixREST::queuedSearchGroups(
    std::optional<std::int64_t> start, std::optional<std::int64_t> limit,
    std::optional<std::string> filter) {
  std::function<boost::asio::awaitable<SearchGroupsPage>()> attempt = [this, start, limit,
                                                                       filter]() {
    return searchGroups(start, limit, filter);
  };
  co_return co_await queuedSharing<SearchGroupsPage>(std::move(attempt));
}

}  // namespace vx
