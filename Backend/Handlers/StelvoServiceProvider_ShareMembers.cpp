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

// The request's six flags, the same in the group and the user form.
template <class Permissions, class Request>
Permissions permissionsOf(const Request& request) {
  Permissions permissions;
  permissions.write = request.allowwrite();
  permissions.sync = request.allowsync();
  permissions.share = request.allowshare();
  permissions.download = request.allowdownload();
  permissions.disallowDelete = request.disallowdelete();
  permissions.allowManage = request.allowmanage();
  return permissions;
}

template <class Reply>
Reply commandReplyAs(const CommandResult& command) {
  Reply reply;
  *reply.mutable_result() = replies::commandReply(command);
  return reply;
}

awaitable<AddGroupToShareResult> addGroupToShare(VaultrixREST& rest,
                                                 const AddGroupToShareParams& request) {
  auto call = rest.queuedAddGroupToShare(request.groupid(), request.shareid());
  const CommandResult command = co_await std::move(call);
  co_return commandReplyAs<AddGroupToShareResult>(command);
}

awaitable<SetGroupAccessForShareResult> setGroupAccessForShare(
    VaultrixREST& rest, const SetGroupAccessForShareParams& request) {
  auto permissions = permissionsOf<GroupAccessForSet>(request);
  auto call = rest.queuedSetGroupAccessForShare(request.groupid(), request.shareid(), permissions);
  const CommandResult command = co_await std::move(call);
  co_return commandReplyAs<SetGroupAccessForShareResult>(command);
}

awaitable<SetUserAccessForShareResult> setUserAccessForShare(
    VaultrixREST& rest, const SetUserAccessForShareParams& request) {
  auto permissions = permissionsOf<UserAccessForSet>(request);
  auto call = rest.queuedSetUserAccessForShare(request.shareid(), request.userid(), permissions);
  const CommandResult command = co_await std::move(call);
  co_return commandReplyAs<SetUserAccessForShareResult>(command);
}

awaitable<AddUserToShareResult> addUserToShare(VaultrixREST& rest,
                                               const AddUserToShareParams& request) {
  auto call = rest.queuedAddUserToShare(request.userid(), request.shareid());
  const CommandResult command = co_await std::move(call);
  co_return commandReplyAs<AddUserToShareResult>(command);
}

awaitable<DeleteGroupFromShareResult> deleteGroupFromShare(
    VaultrixREST& rest, const DeleteGroupFromShareParams& request) {
  auto call = rest.queuedDeleteGroupFromShare(request.groupid(), request.shareid());
  const CommandResult command = co_await std::move(call);
  co_return commandReplyAs<DeleteGroupFromShareResult>(command);
}

awaitable<DeleteUserFromShareResult> deleteUserFromShare(VaultrixREST& rest,
                                                         const DeleteUserFromShareParams& request) {
  auto call = rest.queuedDeleteUserFromShare(request.shareid(), request.userid());
  const CommandResult command = co_await std::move(call);
  co_return commandReplyAs<DeleteUserFromShareResult>(command);
}

awaitable<SearchGroupsResult> searchGroups(VaultrixREST& rest, const SearchGroupsParams& request) {
  // Start and limit go as given, zeros too.
  std::optional<std::int64_t> start = request.start();
  std::optional<std::int64_t> limit = request.limit();
  std::optional<std::string> filter = request.filter();
  auto call = rest.queuedSearchGroups(start, limit, std::move(filter));
  const SearchGroupsPage page = co_await std::move(call);
  co_return replies::searchGroupsReply(page);
}

awaitable<GetGroupAccessForShareResult> getGroupAccessForShare(
    VaultrixREST& rest, const GetGroupAccessForShareParams& request) {
  auto call = rest.queuedGetGroupAccessForShare(request.shareid());
  const GroupAccessForShare access = co_await std::move(call);
  co_return replies::groupAccessReply(access);
}

awaitable<GetUserAccessForShareResult> getUserAccessForShare(
    VaultrixREST& rest, const GetUserAccessForShareParams& request) {
  auto call = rest.queuedGetUserAccessForShare(request.shareid());
  const UserAccessForShare access = co_await std::move(call);
  co_return replies::userAccessReply(access);
}

awaitable<AddUsersToShareResult> addUsersToShare(VaultrixREST& rest,
                                                 const AddUsersToShareParams& request) {
  std::optional<AddUsersToShareHttpParams> params = replies::invitationParams(request);
  auto call = rest.queuedAddUsersToShare(request.shareid(), request.users(), std::move(params));
  const CommandResult command = co_await std::move(call);
  co_return commandReplyAs<AddUsersToShareResult>(command);
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::AddGroupToShare(
    grpc::CallbackServerContext* context, const AddGroupToShareParams* request,
    AddGroupToShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("addGroupToShare failed: "),
                          addGroupToShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SetGroupAccessForShare(
    grpc::CallbackServerContext* context, const SetGroupAccessForShareParams* request,
    SetGroupAccessForShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("setGroupAccessForShare failed: "),
                          setGroupAccessForShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SetUserAccessForShare(
    grpc::CallbackServerContext* context, const SetUserAccessForShareParams* request,
    SetUserAccessForShareResult* reply) {
  return startHandlerTask(context, request, reply,
                          SharingMethod("SetUserAccessForShareResult failed: "),
                          setUserAccessForShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::AddUserToShare(
    grpc::CallbackServerContext* context, const AddUserToShareParams* request,
    AddUserToShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("AddUserToShare failed: "),
                          addUserToShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::DeleteGroupFromShare(
    grpc::CallbackServerContext* context, const DeleteGroupFromShareParams* request,
    DeleteGroupFromShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("deleteGroupFromShare failed: "),
                          deleteGroupFromShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::DeleteUserFromShare(
    grpc::CallbackServerContext* context, const DeleteUserFromShareParams* request,
    DeleteUserFromShareResult* reply) {
  return startHandlerTask(context, request, reply,
                          SharingMethod("deleteUserFromShareResult failed: "), deleteUserFromShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SearchGroups(grpc::CallbackServerContext* context,
                                                              const SearchGroupsParams* request,
                                                              SearchGroupsResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("searchGroups failed: "),
                          searchGroups);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetGroupAccessForShare(
    grpc::CallbackServerContext* context, const GetGroupAccessForShareParams* request,
    GetGroupAccessForShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getGroupAccessForShare failed: "),
                          getGroupAccessForShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetUserAccessForShare(
    grpc::CallbackServerContext* context, const GetUserAccessForShareParams* request,
    GetUserAccessForShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getUserAccessForShare failed: "),
                          getUserAccessForShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::AddUsersToShare(
    grpc::CallbackServerContext* context, const AddUsersToShareParams* request,
    AddUsersToShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("addUsersToShare failed: "),
                          addUsersToShare);
}

}  // namespace vx
