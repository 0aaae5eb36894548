#include "Backend/Service/ClientCallRegistry.h"

#include <grpcpp/client_context.h>

namespace vx {

void ClientCallRegistry::track(const std::shared_ptr<grpc::ClientContext>& context) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      std::erase_if(calls_, [](const auto& call) { return call.expired(); });
      calls_.push_back(context);
      return;
    }
  }
  context->TryCancel();
}

void ClientCallRegistry::close() {
  std::vector<std::weak_ptr<grpc::ClientContext>> inFlight;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    inFlight.swap(calls_);
  }
  // A cancel may run the call's completion on this thread at once, so none is
  // made under the lock. The locked pointer keeps the context alive until its
  // cancel has returned, also when the completion ends the call meanwhile.
  for (const auto& call : inFlight) {
    if (const auto context = call.lock()) {
      context->TryCancel();
    }
  }
}

}  // namespace vx
