#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace grpc {
class ClientContext;
}  // namespace grpc

namespace vx {

// The client calls in flight whose completions run on one event loop and keep
// it running until they come. The loop's stop closes the registry, giving up
// on a peer that never answers. A call is held only weakly: one that has
// completed and gone is forgotten. Safe to use from any thread.
class ClientCallRegistry {
 public:
  // Follows the call of `context` until it is gone; on a closed registry the
  // call is cancelled at once instead (one that has not started yet is then
  // cancelled as it starts).
  void track(const std::shared_ptr<grpc::ClientContext>& context);
  // Cancels every call followed and still in flight, and from now on every
  // call handed to track(). Each completes with CANCELLED, unless it had
  // already ended otherwise.
  void close();

 private:
  std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::weak_ptr<grpc::ClientContext>> calls_;
};

}  // namespace vx
