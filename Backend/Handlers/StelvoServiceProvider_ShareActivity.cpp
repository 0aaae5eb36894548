#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "Backend/Handlers/SharingReplies.h"
#include "Backend/Handlers/SharingTask.h"
#include "Backend/Handlers/StelvoServiceProvider.h"

namespace vx {
namespace {

using boost::asio::awaitable;
namespace replies = sharingReplies;

template <class Value>
std::optional<Value> presentOnly(bool present, const Value& value) {
  return present ? std::optional<Value>(value) : std::nullopt;
}

awaitable<GetShareActivityForShareResult> getShareActivityForShare(
    VaultrixREST& rest, const GetShareActivityForShareParams& request) {
  auto call = rest.queuedGetShareActivityForShare(request.shareid());
  const std::vector<ShareActivityItem> items = co_await std::move(call);
  co_return replies::shareActivityReply(items);
}

awaitable<GetPathShareWithPermissionsResult> getPathShareWithPermissions(
    VaultrixREST& rest, const GetPathShareWithPermissionsParams& request) {
  auto call = rest.queuedGetSharePathWithPermissions(request.remotepath());
  const SharePathWithPermissions found = co_await std::move(call);
  co_return replies::pathPermissionsReply(found);
}

awaitable<GetProfileSettingsResult> getProfileSettings(VaultrixREST& rest,
                                                       const GetProfileSettingsParams&) {
  auto call = rest.queuedGetProfileSettings();
  const ProfileSettings settings = co_await std::move(call);
  co_return replies::profileSettingsReply(settings);
}

awaitable<SearchProfilesResult> searchProfiles(VaultrixREST& rest,
                                               const SearchProfilesParams& request) {
  auto filter = presentOnly(request.has_filter(), request.filter());
  auto searchContext = presentOnly(request.has_context(), request.context());
  auto contextFilter = presentOnly(request.has_contextfilter(), request.contextfilter());
  auto shareId = presentOnly(request.has_shareid(), request.shareid());
  auto groupId = presentOnly(request.has_groupid(), request.groupid());
  // A request without them asks for the first profile.
  std::optional<std::int64_t> start = request.has_start() ? request.start() : 0;
  std::optional<std::int64_t> limit = request.has_limit() ? request.limit() : 1;
  auto call = rest.queuedSearchProfiles(std::move(filter), std::move(searchContext),
                                        std::move(contextFilter), std::move(shareId),
                                        std::move(groupId), start, limit);
  const SearchProfilesPage page = co_await std::move(call);
  co_return replies::searchProfilesReply(page);
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::GetShareActivityForShare(
    grpc::CallbackServerContext* context, const GetShareActivityForShareParams* request,
    GetShareActivityForShareResult* reply) {
  return startHandlerTask(context, request, reply,
                          SharingMethod("getShareActivityForShare failed: "),
                          getShareActivityForShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetPathShareWithPermissions(
    grpc::CallbackServerContext* context, const GetPathShareWithPermissionsParams* request,
    GetPathShareWithPermissionsResult* reply) {
  return startHandlerTask(context, request, reply,
                          SharingMethod("getPathShareWithPermissions failed: "),
                          getPathShareWithPermissions);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetProfileSettings(
    grpc::CallbackServerContext* context, const GetProfileSettingsParams* request,
    GetProfileSettingsResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getProfileSettings failed: "),
                          getProfileSettings);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SearchProfiles(
    grpc::CallbackServerContext* context, const SearchProfilesParams* request,
    SearchProfilesResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("searchProfiles failed: "),
                          searchProfiles);
}

}  // namespace vx
