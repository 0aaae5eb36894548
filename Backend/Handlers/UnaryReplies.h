#pragma once

#include <grpcpp/grpcpp.h>

#include <string>

namespace vx {

// Ends a unary call at once with `status`; the reactor belongs to the call.
grpc::ServerUnaryReactor* finishUnary(grpc::CallbackServerContext* context, grpc::Status status);

// Status 12 (unimplemented): the method or path is not served by this
// backend; retrying the same call cannot succeed.
grpc::Status notImplemented(std::string message);

}  // namespace vx
