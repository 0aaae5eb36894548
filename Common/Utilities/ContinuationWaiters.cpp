/*
 * Suspends coroutines until a generation counter moves and resumes them by posting to their own
 * executors. The counter and the waiter list change under one lock, which is released before a
 * handler is posted. A timed wait runs a timer and a plain wait side by side on one strand, and
 * whichever ends first makes the other end too.
 */
#include "Common/Utilities/ContinuationWaiters.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <limits>

namespace vx {

namespace asio = boost::asio;

// Touched only by the two halves of one timed wait, which run on one strand.
struct ContinuationWaiters::TimedWait {
  std::uint64_t generation = 0;
  bool finished = false;
  bool woken = true;
};

asio::awaitable<std::uint64_t> ContinuationWaiters::wait(std::uint64_t expectedGeneration) {
  {
    std::lock_guard guard(lock_);
    if (generation_ != expectedGeneration) co_return generation_;
  }
  auto initiation = [this, expectedGeneration](auto handler) {
    boost::asio::any_io_executor executor = asio::get_associated_executor(handler);
    park(Parked{std::move(executor), Handler(std::move(handler))}, expectedGeneration);
  };
  auto token = asio::use_awaitable;
  co_return co_await asio::async_initiate<decltype(token), void(std::uint64_t)>(
      std::move(initiation), token);
}

void ContinuationWaiters::park(Parked parked, std::uint64_t expectedGeneration) {
  std::uint64_t found = 0;
  {
    std::lock_guard guard(lock_);
    // The counter is compared again under the lock that guards the list: a notification between
    // the check in wait() and this point would otherwise be missed, and the waiter would stay
    // parked.
    if (generation_ == expectedGeneration) {
      waiters_.push_back(std::move(parked));
      return;
    }
    found = generation_;
  }
  resume(std::move(parked), found);
}

void ContinuationWaiters::resume(Parked parked, std::uint64_t generation) {
  auto executor = std::move(parked.executor);
  // Posting keeps the handler from running inside notifyAll() or park().
  asio::post(executor, [handler = std::move(parked.handler), generation]() mutable {
    std::move(handler)(generation);
  });
}

void ContinuationWaiters::notifyAll() {
  std::vector<Parked> taken;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(lock_);
    if (!waiters_.empty()) taken.swap(waiters_);
    // With generation 4, each waiter taken here gets 5; one that arrives later still expecting 4
    // sees the difference and does not park.
    generation = ++generation_;
  }
  for (auto& parked : taken) resume(std::move(parked), generation);
}

std::uint64_t ContinuationWaiters::generation() const {
  std::lock_guard guard(lock_);
  return generation_;
}

asio::awaitable<std::pair<std::uint64_t, bool>> ContinuationWaiters::wait(
    std::uint64_t expectedGeneration, std::uint64_t timeoutMs) {
  {
    std::lock_guard guard(lock_);
    if (generation_ != expectedGeneration) co_return std::pair{generation_, true};
  }
  constexpr auto kLongest = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(asio::steady_timer::duration::max())
          .count());
  // The clamp keeps the conversion in range: the largest 64-bit count would become -1 ms and
  // expire at once.
  const auto timeout = std::chrono::milliseconds(std::min(timeoutMs, kLongest));

  // Both halves use the state without a lock, so they need one strand even when the executor runs
  // several threads.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  asio::steady_timer timer(strand, timeout);
  TimedWait state;
  auto sleeper = asio::co_spawn(strand, timedSleeper(timer, state), asio::deferred);
  auto waiter =
      asio::co_spawn(strand, timedWaiter(expectedGeneration, timer, state), asio::deferred);
  auto group = asio::experimental::make_parallel_group(std::move(sleeper), std::move(waiter));
  // Both halves hold references to the timer and the state in this frame, so it must not go on
  // until both have ended.
  auto both = asio::experimental::wait_for_all();
  auto token = asio::use_awaitable;
  co_await group.async_wait(both, token);
  co_return std::pair{state.generation, state.woken};
}

asio::awaitable<void> ContinuationWaiters::timedSleeper(asio::steady_timer& timer,
                                                        TimedWait& state) {
  boost::system::error_code error;
  auto token = asio::redirect_error(asio::use_awaitable, error);
  co_await timer.async_wait(token);
  // Expiry and cancellation both arrive here, since the error is not thrown; the flag tells
  // whether the waiter has already left.
  if (state.finished) co_return;
  // The parked half can only leave through a notification, so the time-out gives one.
  state.woken = false;
  notifyAll();
}

asio::awaitable<void> ContinuationWaiters::timedWaiter(std::uint64_t expectedGeneration,
                                                       asio::steady_timer& timer,
                                                       TimedWait& state) {
  const std::uint64_t generation = co_await wait(expectedGeneration);
  state.generation = generation;
  state.finished = true;
  // Cancelling ends the sleeper early, so a wake-up after 5 ms does not take the whole time-out.
  // After a time-out the timer has already fired.
  if (state.woken) timer.cancel();
}

}  // namespace vx
