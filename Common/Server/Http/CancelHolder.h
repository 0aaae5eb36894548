#pragma once

#include <memory>
#include <mutex>

#include "Common/Server/Http/HttpSession.h"

namespace vx {

// Holds the cancellation token of a sent request for a cancellation handler
// that keeps only a weak reference to the holder. The token is stored by the
// sender while the handler may already run on another thread.
class CancelHolder {
 public:
  void setCancelToken(std::shared_ptr<RequestHandle> token) {
    std::lock_guard guard(mutex_);
    cancelToken_ = std::move(token);
  }

  std::shared_ptr<RequestHandle> cancelToken() const {
    std::lock_guard guard(mutex_);
    return cancelToken_;
  }

  // Cancels through a weak reference: nothing when the holder or its token is gone.
  static void cancel(const std::weak_ptr<CancelHolder>& holder) {
    auto strong = holder.lock();
    if (!strong) return;
    if (auto token = strong->cancelToken()) token->cancel();
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<RequestHandle> cancelToken_;
};

}  // namespace vx
