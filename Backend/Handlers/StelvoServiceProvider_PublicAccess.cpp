#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "Backend/Handlers/SharingReplies.h"
#include "Backend/Handlers/SharingTask.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Common/Server/Sharing/SetAllowPublicAccess.h"

namespace vx {
namespace {

using boost::asio::awaitable;
namespace replies = sharingReplies;

awaitable<GetRandomPasswordResult> getRandomPassword(VaultrixREST& rest,
                                                     const GetRandomPasswordParams&) {
  auto call = rest.queuedGetRandomPassword();
  const CommandResult command = co_await std::move(call);
  GetRandomPasswordResult reply;
  *reply.mutable_result() = replies::commandReply(command);
  co_return reply;
}

awaitable<SetAllowPublicAccessResult> setAllowPublicAccess(
    VaultrixREST& rest, const SetAllowPublicAccessParams& request) {
  // The three options and the password always go, false and empty too.
  SetAllowPublicAccess params;
  params.shareId = request.shareid();
  params.allowPublicAccess = request.allowpublicaccess();
  params.allowPublicUpload = request.allowpublicupload();
  params.allowPublicViewOnly = request.allowpublicviewonly();
  params.allowPublicUploadOnly = request.allowpublicuploadonly();
  params.sharePassword = request.sharepassword();
  auto call = rest.queuedSetAllowPublicAccess(std::move(params));
  const CommandResult command = co_await std::move(call);
  SetAllowPublicAccessResult reply;
  *reply.mutable_result() = replies::commandReply(command);
  co_return reply;
}

awaitable<GetSharePasswordResult> getSharePassword(VaultrixREST& rest,
                                                   const GetSharePasswordParams& request) {
  auto call = rest.queuedGetSharePassword(request.shareid());
  const CommandResult command = co_await std::move(call);
  GetSharePasswordResult reply;
  *reply.mutable_result() = replies::commandReply(command);
  co_return reply;
}

awaitable<SendShareToEmailResult> sendShareToEmail(VaultrixREST& rest,
                                                   const SendShareToEmailParams& request) {
  std::optional<bool> sharePassword;
  if (request.has_sharepassword()) sharePassword = request.sharepassword();
  auto call = rest.queuedSendShareToEmail(request.from(), request.toemailid(), request.sharename(),
                                          request.sharelocation(), request.url(), request.message(),
                                          request.publicshare(), request.replyto(),
                                          request.userid(), sharePassword);
  const EmailStatus status = co_await std::move(call);
  SendShareToEmailResult reply;
  auto* entry = reply.mutable_emailstatus();
  entry->set_status(status.status ? 1 : 0);
  entry->set_reason(status.reason);
  co_return reply;
}

awaitable<GetEmailTemplateResult> getEmailTemplate(VaultrixREST& rest,
                                                   const GetEmailTemplateParams& request) {
  // Every optional argument is set: the server sees every field of the request.
  std::optional<std::string> shareName = request.sharename();
  std::optional<std::string> shareUrl = request.shareurl();
  std::optional<std::string> shareLocation = request.sharelocation();
  std::optional<std::string> toEmailId = request.toemailid();
  std::optional<std::string> email = request.email();
  std::optional<bool> keepUserPlaceholders = request.keepuserplaceholders();
  auto call = rest.queuedGetEmailTemplate(
      request.templatename(), std::move(shareName), std::move(shareUrl), std::move(shareLocation),
      std::move(toEmailId), std::move(email), keepUserPlaceholders);
  std::string text = co_await std::move(call);
  GetEmailTemplateResult reply;
  reply.set_emailtemplate(std::move(text));
  co_return reply;
}

awaitable<GetEmailSubjectResult> getEmailSubject(VaultrixREST& rest,
                                                 const GetEmailSubjectParams& request) {
  std::optional<std::string> toEmailId = request.toemailid();
  std::optional<bool> keepUserPlaceholders = request.keepuserplaceholders();
  auto call =
      rest.queuedGetEmailSubject(request.param(), std::move(toEmailId), keepUserPlaceholders);
  const ConfigSetting setting = co_await std::move(call);
  GetEmailSubjectResult reply;
  auto* entry = reply.mutable_setting();
  entry->set_param(setting.param);
  entry->set_value(setting.value);
  co_return reply;
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::GetRandomPassword(
    grpc::CallbackServerContext* context, const GetRandomPasswordParams* request,
    GetRandomPasswordResult* reply) {
  return startHandlerTask(context, request, reply,
                          SharingMethod("getRandomPassword failed: ").hidingServerMessage(),
                          getRandomPassword);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SetAllowPublicAccess(
    grpc::CallbackServerContext* context, const SetAllowPublicAccessParams* request,
    SetAllowPublicAccessResult* reply) {
  return startHandlerTask(
      context, request, reply,
      SharingMethod("setAllowPublicAccess failed: ").hiding(request->sharepassword()),
      setAllowPublicAccess);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetSharePassword(
    grpc::CallbackServerContext* context, const GetSharePasswordParams* request,
    GetSharePasswordResult* reply) {
  return startHandlerTask(context, request, reply,
                          SharingMethod("getSharePassword failed: ").hidingServerMessage(),
                          getSharePassword);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SendShareToEmail(
    grpc::CallbackServerContext* context, const SendShareToEmailParams* request,
    SendShareToEmailResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("sendShareToEmail failed: "),
                          sendShareToEmail);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetEmailTemplate(
    grpc::CallbackServerContext* context, const GetEmailTemplateParams* request,
    GetEmailTemplateResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getEmailTemplate failed: "),
                          getEmailTemplate);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetEmailSubject(
    grpc::CallbackServerContext* context, const GetEmailSubjectParams* request,
    GetEmailSubjectResult* reply) {
  return startHandlerTask(context, request, reply, SharingMethod("getEmailSubject failed: "),
                          getEmailSubject);
}

}  // namespace vx
