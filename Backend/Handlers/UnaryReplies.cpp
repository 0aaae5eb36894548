/*
 * Finishes a call through the context's default reactor, which the handler then returns to gRPC.
 */
#include "Backend/Handlers/UnaryReplies.h"

#include <utility>

namespace vx {

grpc::ServerUnaryReactor* finishUnary(grpc::CallbackServerContext* context, grpc::Status status) {
  grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
  reactor->Finish(std::move(status));
  return reactor;
}

}  // namespace vx
