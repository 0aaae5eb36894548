#include "Platform/DomainModelGeneration.h"

namespace vx::platform {

void DomainModelGeneration::stepBegan() noexcept {
  if (closed_ || depth_++ > 0) {
    return;
  }
  savedInStep_ = false;
  value_.fetch_add(1, std::memory_order_acq_rel);
}

void DomainModelGeneration::stepEnded(bool saved) noexcept {
  if (closed_) {
    return;
  }
  savedInStep_ = savedInStep_ || saved;
  if (--depth_ > 0) {
    return;
  }
  // Release: a reader that finds the new value begins its read after the commit.
  if (savedInStep_) {
    value_.fetch_add(1, std::memory_order_acq_rel);
  } else {
    value_.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void DomainModelGeneration::close() noexcept {
  if (!closed_ && settled(value_.load(std::memory_order_acquire))) {
    value_.fetch_add(1, std::memory_order_acq_rel);
  }
  closed_ = true;
}

}  // namespace vx::platform
