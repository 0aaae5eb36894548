#include "Backend/ProcessStop.h"

namespace vx {

ProcessStop& ProcessStop::shared() {
  // Kept for the life of the process: the signal handler may run while it ends.
  static auto* stop = new ProcessStop();
  return *stop;
}

bool ProcessStop::request(int signalNumber) {
  {
    std::lock_guard lock(mutex_);
    if (signalNumber_) return false;
    signalNumber_ = signalNumber;
  }
  requestedChanged_.notify_all();
  return true;
}

std::optional<int> ProcessStop::requested() const {
  std::lock_guard lock(mutex_);
  return signalNumber_;
}

void ProcessStop::wait() const {
  std::unique_lock lock(mutex_);
  requestedChanged_.wait(lock, [this] { return signalNumber_.has_value(); });
}

}  // namespace vx
