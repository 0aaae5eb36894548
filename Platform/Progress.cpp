#include "Platform/Progress.h"

#include <utility>

namespace vx::platform {

void Progress::cancel() {
  std::function<void()> handler;
  {
    std::lock_guard guard(mutex_);
    if (cancelled_.exchange(true)) return;
    handler = handler_;
  }
  if (handler) handler();
}

void Progress::setCancellationHandler(std::function<void()> handler) {
  bool runNow = false;
  {
    std::lock_guard guard(mutex_);
    handler_ = handler;
    runNow = cancelled_.load();
  }
  if (runNow && handler) handler();
}

}  // namespace vx::platform
