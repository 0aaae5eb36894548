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

awaitable<GetShareForPathResult> getShareForPath(VaultrixREST& rest,
                                                 const GetShareForPathParams& request) {
  // Never a share id: the server finds the share by its path alone.
  std::optional<std::string> noShareId;
  auto call = rest.queuedGetShareForPath(request.remotepath(), std::move(noShareId));
  const ShareResp resp = co_await std::move(call);
  co_return replies::shareReplyFromResp(resp);
}

awaitable<QuickShareResult> quickShare(VaultrixREST& rest, const QuickShareParams& request) {
  auto call = rest.queuedQuickShare(request.remotepath());
  const ShareResp resp = co_await std::move(call);
  co_return replies::shareReplyAs<QuickShareResult>(resp);
}

awaitable<DeleteShareResult> deleteShare(VaultrixREST& rest, const DeleteShareParams& request) {
  auto call = rest.queuedDeleteShare(request.shareid());
  const CommandResult command = co_await std::move(call);
  DeleteShareResult reply;
  *reply.mutable_result() = replies::commandReply(command);
  co_return reply;
}

awaitable<UpdateShareResult> updateShare(VaultrixREST& rest, const UpdateShareParams& request) {
  std::optional<ShareToSetParams> params = replies::shareParamsFromRequest(request);
  auto call = rest.queuedUpdateShare(request.shareid(), std::move(params));
  const ShareResp resp = co_await std::move(call);
  co_return replies::shareReplyAs<UpdateShareResult>(resp);
}

awaitable<UpdateShareLinkResult> updateShareLink(VaultrixREST& rest,
                                                 const UpdateShareLinkParams& request) {
  auto call = rest.queuedUpdateShareLink(request.shareid(), request.shareurl(),
                                         request.newshareurl(), request.notifyusers());
  const CommandResult command = co_await std::move(call);
  UpdateShareLinkResult reply;
  *reply.mutable_result() = replies::commandReply(command);
  co_return reply;
}

awaitable<GetShareForIdResult> getShareForId(VaultrixREST& rest,
                                             const GetShareForIdParams& request) {
  auto call = rest.queuedGetShareForId(request.shareid());
  const ShareResp resp = co_await std::move(call);
  co_return replies::shareReplyAs<GetShareForIdResult>(resp);
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::GetShareForPath(
    grpc::CallbackServerContext* context, const GetShareForPathParams* request,
    GetShareForPathResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getShareForPath failed: "),
                          getShareForPath);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::QuickShare(grpc::CallbackServerContext* context,
                                                            const QuickShareParams* request,
                                                            QuickShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("quickShare failed: "),
                          quickShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::DeleteShare(grpc::CallbackServerContext* context,
                                                             const DeleteShareParams* request,
                                                             DeleteShareResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("deleteShare failed: "),
                          deleteShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::UpdateShare(grpc::CallbackServerContext* context,
                                                             const UpdateShareParams* request,
                                                             UpdateShareResult* reply) {
  std::optional<std::string> password;
  if (request->has_sharepassword()) password = request->sharepassword();
  return startHandlerTask(context, request, reply,
                          SharingMethod("updateShare failed: ").hiding(password), updateShare);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::UpdateShareLink(
    grpc::CallbackServerContext* context, const UpdateShareLinkParams* request,
    UpdateShareLinkResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("updateShareLink failed: "),
                          updateShareLink);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetShareForId(grpc::CallbackServerContext* context,
                                                               const GetShareForIdParams* request,
                                                               GetShareForIdResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getShareForId failed: "),
                          getShareForId);
}

}  // namespace vx
