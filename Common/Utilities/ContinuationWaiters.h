#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace vx {

// A generation counter with a list of suspended waiters. A producer changes some state and
// then calls notifyAll(); a consumer that has seen generation g waits until the counter
// differs from g and then reads the state again. The counter carries no data.
class ContinuationWaiters {
 public:
  ContinuationWaiters() = default;
  ContinuationWaiters(const ContinuationWaiters&) = delete;
  ContinuationWaiters& operator=(const ContinuationWaiters&) = delete;

  // Suspends until the generation differs from `expectedGeneration` and returns the
  // generation found; returns without suspending when it differs already. A parked
  // waiter leaves only through notifyAll(), also when its task is cancelled.
  boost::asio::awaitable<std::uint64_t> wait(std::uint64_t expectedGeneration);

  // As wait(), for at most `timeoutMs` milliseconds. The flag is true when the generation
  // moved in time. A time-out notifies this object, which releases every other waiter too,
  // and returns the bumped generation.
  boost::asio::awaitable<std::pair<std::uint64_t, bool>> wait(std::uint64_t expectedGeneration,
                                                              std::uint64_t timeoutMs);

  // Bumps the generation and releases every parked waiter; any thread, never blocks on
  // the waiters: each is resumed on its own executor.
  void notifyAll();

  std::uint64_t generation() const;

 private:
  using Handler = boost::asio::any_completion_handler<void(std::uint64_t)>;
  struct Parked {
    boost::asio::any_io_executor executor;
    Handler handler;
  };
  struct TimedWait;

  void park(Parked parked, std::uint64_t expectedGeneration);
  static void resume(Parked parked, std::uint64_t generation);
  boost::asio::awaitable<void> timedSleeper(boost::asio::steady_timer& timer, TimedWait& state);
  boost::asio::awaitable<void> timedWaiter(std::uint64_t expectedGeneration,
                                           boost::asio::steady_timer& timer, TimedWait& state);

  mutable std::mutex lock_;
  std::vector<Parked> waiters_;
  std::uint64_t generation_ = 0;
};

}  // namespace vx
