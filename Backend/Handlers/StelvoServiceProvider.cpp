#include "Backend/Handlers/StelvoServiceProvider.h"

#include <boost/asio/awaitable.hpp>

#include "Backend/Handlers/UnaryReplies.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"

namespace vx {

namespace {

boost::asio::awaitable<EmptyResult> signalLogoutBody(EmptyParams /*request*/) {
  Service::deleteLogFolders();
  co_return EmptyResult();
}

}  // namespace

StelvoServiceProvider::StelvoServiceProvider() = default;
StelvoServiceProvider::~StelvoServiceProvider() = default;

grpc::ServerUnaryReactor* StelvoServiceProvider::Version(grpc::CallbackServerContext* context,
                                                         const VersionParams* request,
                                                         VersionResult* reply) {
  reply->set_version(request->version() == 1 ? 1 : 0);
  reply->set_testmode(isTestMode());
  reply->set_logpath("");
  return finishUnary(context, grpc::Status::OK);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::RetryStartESClient(
    grpc::CallbackServerContext* context, const EmptyParams* /*request*/, EmptyResult* /*reply*/) {
  fullDiskAccessRetryWaiters()->notifyAll();
  return finishUnary(context, grpc::Status::OK);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::UpdateLogInformation(
    grpc::CallbackServerContext* context, const EmptyParams* /*request*/, EmptyResult* /*reply*/) {
  updateLogInformationWaiters()->notifyAll();
  return finishUnary(context, grpc::Status::OK);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::DriverIsAvailable(
    grpc::CallbackServerContext* context, const EmptyParams* /*request*/,
    DriverIsAvailableResult* /*reply*/) {
  return finishUnary(context, notImplemented("driverIsAvailable not implemented"));
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetUserAgent(grpc::CallbackServerContext* context,
                                                              const EmptyParams* /*request*/,
                                                              GetUserAgentResult* /*reply*/) {
  return finishUnary(context, notImplemented("getUserAgent not implemented"));
}

grpc::ServerUnaryReactor* StelvoServiceProvider::SignalLogout(grpc::CallbackServerContext* context,
                                                              const EmptyParams* request,
                                                              EmptyResult* reply) {
  return startUnaryTask(context, request, reply, signalLogoutBody);
}

}  // namespace vx
