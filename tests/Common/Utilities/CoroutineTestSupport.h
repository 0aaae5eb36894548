#pragma once

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vx::test {

// An io_context run by a few threads of its own for the life of the object.
class RunningContext {
 public:
  // With `drainOnExit`, the context is given a moment to run out of work
  // before it is stopped.
  explicit RunningContext(int threads = 1, bool drainOnExit = false)
      : work_(boost::asio::make_work_guard(context_)), drainOnExit_(drainOnExit) {
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this] {
        context_.run();
        ++returned_;
      });
    }
  }
  // A task that finished on another executor may still hold a work-tracking
  // copy of this one for a moment after its result arrived: a draining
  // context lets that go before it is destroyed, and stops only what would
  // never end.
  ~RunningContext() {
    work_.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (drainOnExit_ && returned_ < threads_.size() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    context_.stop();
    for (auto& thread : threads_) thread.join();
  }
  RunningContext(const RunningContext&) = delete;
  RunningContext& operator=(const RunningContext&) = delete;

  boost::asio::any_io_executor executor() { return context_.get_executor(); }

 private:
  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
  bool drainOnExit_;
  std::atomic<std::size_t> returned_{0};
};

// Starts `task` on `executor`; the future holds its result or its exception.
template <class Awaitable>
auto start(boost::asio::any_io_executor executor, Awaitable task) {
  return boost::asio::co_spawn(executor, std::move(task), boost::asio::use_future);
}

// True when the future is ready within `timeout`; tests use it to tell "suspended" from
// "done" and to fail instead of hanging.
template <class T>
bool readyWithin(std::future<T>& future, std::chrono::milliseconds timeout) {
  return future.wait_for(timeout) == std::future_status::ready;
}

constexpr std::chrono::milliseconds kSettle{50};
constexpr std::chrono::seconds kPatience{10};

// Returns once each of the pool's `threads` threads has come back for more
// work, every one held until all have. Whatever was running on the pool, or
// was queued there before, has then run up to its next wait, and all the
// threads did is ordered before the caller's next step: also for the thread
// sanitizer, which cannot see that order when the caller learnt of a task's
// end through gRPC or a socket. False when they did not all come back in time.
inline bool waitForEveryThread(boost::asio::thread_pool& pool, std::size_t threads,
                               std::chrono::milliseconds timeout = kPatience) {
  struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t arrived = 0;
    bool over = false;
  };
  const auto meeting = std::make_shared<Meeting>();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (std::size_t i = 0; i < threads; ++i) {
    boost::asio::post(pool, [meeting, threads, deadline] {
      std::unique_lock lock(meeting->mutex);
      ++meeting->arrived;
      meeting->changed.notify_all();
      // A thread that went on at once could take a second turn for one that never came.
      meeting->changed.wait_until(lock, deadline,
                                  [&] { return meeting->over || meeting->arrived >= threads; });
    });
  }
  std::unique_lock lock(meeting->mutex);
  const bool all =
      meeting->changed.wait_until(lock, deadline, [&] { return meeting->arrived >= threads; });
  meeting->over = true;
  meeting->changed.notify_all();
  return all;
}

// The tasks a test started and has not yet seen end, for its TearDown to wait
// for: each holds a ticket until its last step. The count lives as long as
// the last ticket, so a task that outlives the wait frees nothing it uses.
class TasksInFlight {
  struct Count {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
  };

 public:
  class Ticket {
   public:
    explicit Ticket(std::shared_ptr<Count> count) : count_(std::move(count)) {
      std::lock_guard lock(count_->mutex);
      ++count_->running;
    }
    Ticket(Ticket&&) noexcept = default;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket() {
      if (!count_) return;
      std::lock_guard lock(count_->mutex);
      --count_->running;
      count_->changed.notify_all();
    }

   private:
    std::shared_ptr<Count> count_;
  };

  Ticket enter() { return Ticket(count_); }
  // False when some task was still running after the time.
  bool waitForNone(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(count_->mutex);
    return count_->changed.wait_for(lock, timeout, [&] { return count_->running == 0; });
  }

 private:
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

}  // namespace vx::test
