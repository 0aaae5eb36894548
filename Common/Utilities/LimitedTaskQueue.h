#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vx {

namespace detail {
template <class T>
struct AwaitableValue;
template <class T, class Executor>
struct AwaitableValue<boost::asio::awaitable<T, Executor>> {
  using type = T;
};
}  // namespace detail

// An asynchronous counting semaphore with first-come-first-served waiting: at most
// `queueLimit` operations hold a slot at once, and a released slot goes straight to the
// oldest waiter, so a task arriving meanwhile queues behind it.
class LimitedTaskQueue {
 public:
  explicit LimitedTaskQueue(std::int64_t queueLimit);
  LimitedTaskQueue(const LimitedTaskQueue&) = delete;
  LimitedTaskQueue& operator=(const LimitedTaskQueue&) = delete;

  // Returns once the caller holds a slot; a waiting task stays queued when it is cancelled.
  boost::asio::awaitable<void> addToQueue();
  // Gives the caller's slot back, or hands it to the oldest waiter, resumed on its own
  // executor. Exactly once per completed addToQueue().
  void release();

  // Runs `op()` (returning an awaitable) inside one slot and returns its result or
  // rethrows its error, releasing the slot either way.
  template <class Op>
  auto run(Op op)
      -> boost::asio::awaitable<typename detail::AwaitableValue<std::invoke_result_t<Op&>>::type> {
    using Result = typename detail::AwaitableValue<std::invoke_result_t<Op&>>::type;
    // A free slot is taken without suspending: most calls find one.
    if (auto place = takeSlotOrPlace()) co_await waitForSlot(std::move(place));
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
      try {
        auto operation = op();
        co_await std::move(operation);
      } catch (...) {
        failure = std::current_exception();
      }
      release();
      if (failure) std::rethrow_exception(failure);
    } else {
      std::optional<Result> result;
      try {
        auto operation = op();
        result.emplace(co_await std::move(operation));
      } catch (...) {
        failure = std::current_exception();
      }
      release();
      if (failure) std::rethrow_exception(failure);
      co_return std::move(*result);
    }
  }

  std::int64_t queueLimit() const { return queueLimit_; }
  std::int64_t runningTasks() const;
  std::size_t waitingTasks() const;

 private:
  using Handler = boost::asio::any_completion_handler<void()>;
  // The handler with the executor of the coroutine that waits, which resumes it.
  struct Waiting {
    boost::asio::any_io_executor executor;
    Handler handler;
  };
  // A place in line, taken in the same hold of the lock as the test that found no free
  // slot, so that a task arriving later cannot get a slot first. The waiting coroutine
  // attaches its handler once it has suspended; a slot handed over before that is marked
  // granted, and the coroutine resumes itself when it attaches.
  struct Place {
    std::optional<Waiting> waiting;
    bool granted = false;
  };

  // Takes a free slot (and returns nothing) or a place at the end of the line.
  std::shared_ptr<Place> takeSlotOrPlace();
  // Suspends until release() hands `place` a slot.
  boost::asio::awaitable<void> waitForSlot(std::shared_ptr<Place> place);
  void attach(const std::shared_ptr<Place>& place, Waiting waiting);
  static void resume(Waiting waiting);

  mutable std::mutex lock_;
  std::deque<std::shared_ptr<Place>> queue_;
  std::int64_t runningTasks_ = 0;
  const std::int64_t queueLimit_;
};

}  // namespace vx
