#include "Backend/Handlers/UnknownMethodService.h"

#include "Backend/Handlers/UnaryReplies.h"

namespace vx {

namespace {

// Ends the call as soon as it starts, without reading the request; gRPC frees
// it through OnDone once the status has gone out.
class UnknownMethodReactor : public grpc::ServerGenericBidiReactor {
 public:
  explicit UnknownMethodReactor(const std::string& path) {
    Finish(notImplemented("'" + path + "' is not implemented"));
  }

  void OnDone() override { delete this; }
};

}  // namespace

grpc::ServerGenericBidiReactor* UnknownMethodService::CreateReactor(
    grpc::GenericCallbackServerContext* context) {
  return new UnknownMethodReactor(context->method());
}

}  // namespace vx
