#pragma once

#include <atomic>
#include <cstdint>

namespace vx::platform {

// Where the local store stands, for readers that keep what they read: an even
// value while no step runs, odd while one does. A step that saved (or tried to)
// leaves it at the next even value, one that saved nothing at the value it
// found, so rows read under an even value stay what the file holds for as long
// as the value is the same. The steps mark it on the main queue; readers take
// it on any thread.
class DomainModelGeneration {
 public:
  // Taken by a reader before its read transaction begins.
  std::uint64_t current() const noexcept { return value_.load(std::memory_order_acquire); }
  static bool settled(std::uint64_t value) noexcept { return value % 2 == 0; }

  // Around each step; a step run inside another one is part of it.
  void stepBegan() noexcept;
  // Before the step reports its end to anyone.
  void stepEnded(bool saved) noexcept;
  // Once the store is closed nothing read is kept any more.
  void close() noexcept;

 private:
  std::atomic<std::uint64_t> value_{0};
  // Touched only by the thread that runs the steps.
  int depth_ = 0;
  bool savedInStep_ = false;
  bool closed_ = false;
};

}  // namespace vx::platform
