#include "Common/Server/VaultrixREST.h"

namespace vx {

boost::asio::awaitable<SearchProfilesPage> VaultrixREST::searchProfiles(
    std::optional<std::string> filter, std::optional<std::string> context,
    std::optional<std::string> contextFilter, std::optional<std::string> shareId,
    std::optional<std::string> groupId, std::optional<std::int64_t> start,
    std::optional<std::int64_t> limit) {
  const SharingCall call(
      "searchProfiles", "searchProfiles: ", "Failed searchProfiles. Error: ",
      "Failed to deserialize searchProfiles xml: ", SharingCall::BadRequest::messageElseFixedText,
      "Unable to search profiles");
  VaultrixTargets::SearchProfilesArguments arguments{filter,  context, contextFilter, shareId,
                                                     groupId, start,   limit};
  VaultrixTargets target = VaultrixTargets::searchProfiles(arguments);
  const XmlDocument reply = co_await sharingXml(std::move(target), call);
  co_return call.read([&] { return parseSearchProfilesReply(*reply); });
}

boost::asio::awaitable<SearchProfilesPage> VaultrixREST::queuedSearchProfiles(
    std::optional<std::string> filter, std::optional<std::string> context,
    std::optional<std::string> contextFilter, std::optional<std::string> shareId,
    std::optional<std::string> groupId, std::optional<std::int64_t> start,
    std::optional<std::int64_t> limit) {
  std::function<boost::asio::awaitable<SearchProfilesPage>()> attempt =
      [this, filter, context, contextFilter, shareId, groupId, start, limit]() {
        return searchProfiles(filter, context, contextFilter, shareId, groupId, start, limit);
      };
  co_return co_await queuedSharing<SearchProfilesPage>(std::move(attempt));
}

}  // namespace vx
