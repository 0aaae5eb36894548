#pragma once

#include <grpcpp/grpcpp.h>

#include "Backend/Handlers/CallStatus.h"

namespace vx {

// Ends a unary call at once with `status`; the reactor belongs to the call.
// The handlers answered without a task fill their reply and end with OK here,
// on the dispatching thread, before they return.
grpc::ServerUnaryReactor* finishUnary(grpc::CallbackServerContext* context, grpc::Status status);

}  // namespace vx
