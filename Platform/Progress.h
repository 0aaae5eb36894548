#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vx::platform {

// The progress of one long operation: a total and a completed count that the
// operation updates, and a cancellation that anyone holding it may ask for.
class Progress {
 public:
  std::int64_t totalUnitCount() const { return total_.load(); }
  std::int64_t completedUnitCount() const { return completed_.load(); }
  void setTotalUnitCount(std::int64_t units) { total_.store(units); }
  void setCompletedUnitCount(std::int64_t units) { completed_.store(units); }

  bool isCancelled() const { return cancelled_.load(); }
  // Runs the cancellation handler once, on the calling thread.
  void cancel();
  // The handler runs when the progress is cancelled; at once when it already
  // was. A new handler replaces the old one.
  void setCancellationHandler(std::function<void()> handler);

 private:
  std::atomic<std::int64_t> total_{0};
  std::atomic<std::int64_t> completed_{0};
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::function<void()> handler_;
};

}  // namespace vx::platform
