#include <boost/asio/awaitable.hpp>
#include <string>

#include "Backend/Handlers/SharingReplies.h"
#include "Backend/Handlers/SharingTask.h"
#include "Backend/Handlers/StelvoServiceProvider.h"

namespace vx {
namespace {

using boost::asio::awaitable;
namespace replies = sharingReplies;

awaitable<GetFileInfoResult> getFileInfo(VaultrixREST& rest, const GetFileInfoParams& request) {
  auto call = rest.recordForFileAtPath(request.file());
  const ProviderFileExtraInfo record = co_await std::move(call);
  co_return replies::fileInfoReply(request.file(), record);
}

awaitable<GetCustomizationDataResult> getCustomizationData(VaultrixREST& rest,
                                                           const GetCustomizationDataParams&) {
  auto call = rest.queuedGetCustomizationData();
  const CustomizationRecord record = co_await std::move(call);
  co_return replies::customizationReply(record);
}

awaitable<GetSystemStatusResult> getSystemStatus(VaultrixREST& rest, const GetSystemStatusParams&) {
  auto call = rest.getSystemStatus();
  const VXSystemStatus status = co_await std::move(call);
  co_return replies::systemStatusReply(status);
}

awaitable<GetUploadFormResult> getUploadForm(VaultrixREST& rest,
                                             const GetUploadFormParams& request) {
  auto call = rest.queuedGetUploadForm(request.shareid());
  std::string form = co_await std::move(call);
  GetUploadFormResult reply;
  reply.set_uploadform(std::move(form));
  co_return reply;
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::GetFileInfo(grpc::CallbackServerContext* context,
                                                             const GetFileInfoParams* request,
                                                             GetFileInfoResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getFileInfo failed: "),
                          getFileInfo);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetCustomizationData(
    grpc::CallbackServerContext* context, const GetCustomizationDataParams* request,
    GetCustomizationDataResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getCustomizationData failed: "),
                          getCustomizationData);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetSystemStatus(
    grpc::CallbackServerContext* context, const GetSystemStatusParams* request,
    GetSystemStatusResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getSystemStatus failed: "),
                          getSystemStatus);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetUploadForm(grpc::CallbackServerContext* context,
                                                               const GetUploadFormParams* request,
                                                               GetUploadFormResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getUploadForm failed: "),
                          getUploadForm);
}

}  // namespace vx
