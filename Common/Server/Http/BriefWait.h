#pragma once

#include <atomic>
#include <chrono>

namespace vx {

// How long a transfer thread waits for the next request after its last
// transfer ended, before it sleeps: somewhat longer than the caller's own
// wake-up and its work between two requests.
inline constexpr std::chrono::microseconds kBriefWait{150};

// Spins for up to kBriefWait until `handed` is set; true when it was.
// `waiting` is set while it spins, so that the handing side may skip its
// wake-up: with both flags sequentially consistent, either this sees `handed`
// or the handing side sees the end of the wait and wakes the thread.
inline bool awaitBriefly(const std::atomic<bool>& handed, std::atomic<bool>& waiting) {
  const auto until = std::chrono::steady_clock::now() + kBriefWait;
  waiting.store(true);
  while (!handed.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  waiting.store(false);
  return handed.load();
}

}  // namespace vx
