#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryReplies.h"
#include "Common/Utilities/Log.h"
#include "Platform/BundleInfo.h"

namespace vx {

grpc::ServerUnaryReactor* StelvoServiceProvider::GetGitRevisionAndDate(
    grpc::CallbackServerContext* context, const EmptyParams* /*request*/, GitResult* reply) {
  // A build without the values answers empty texts.
  reply->set_revision(platform::bundleInfoValue("GIT_COMMIT_HASH").value_or(""));
  reply->set_builddate(platform::bundleInfoValue("BUILD_DATE_TIME").value_or(""));
  return finishUnary(context, grpc::Status::OK);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::OnTestStarted(grpc::CallbackServerContext* context,
                                                               const OnTestStartedParams* request,
                                                               EmptyResult* /*reply*/) {
  logDebug("onTestStarted " + request->testname());
  return finishUnary(context, grpc::Status::OK);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::LogMessage(grpc::CallbackServerContext* context,
                                                            const LogMessageParams* request,
                                                            EmptyResult* /*reply*/) {
  // The client's level is only text: every client line is a debug line.
  logDebug("logMessage " + request->level() + ": " + request->message());
  return finishUnary(context, grpc::Status::OK);
}

}  // namespace vx
