#pragma once

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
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

}  // namespace vx::test
