#include "Backend/Handlers/StelvoServiceProvider.h"

#include "Backend/Handlers/UnaryReplies.h"

namespace vx {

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

}  // namespace vx
