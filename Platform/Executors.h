#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstddef>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vx::platform {

// The serial "main queue": every local-store step runs here, one at a time, in
// the order posted. The process shell runs it on the main thread; tests and
// benchmarks that have no main loop start a thread of its own.
class MainQueue {
 public:
  static boost::asio::io_context& context();
  static boost::asio::any_io_executor executor() { return context().get_executor(); }
  // Runs the queue on the calling thread until the process ends.
  static void runOnCurrentThread();
  // Runs the queue on a background thread (idempotent); for processes that
  // park their main thread elsewhere, and for tests.
  static void startBackgroundThread();
};

// A pool of `threads` threads that lives as long as the process. When one of
// them cannot start (the process or its user is at its thread limit), those
// started before it are stopped and the error is thrown, so that a later call
// may try again: Boost's own constructor would wait for them for ever, and
// hold its caller and every later caller of the same pool with them.
boost::asio::thread_pool* newProcessThreadPool(std::size_t threads);

// The pool that runs coroutines and detached tasks, of a fixed size whatever
// the number of processors.
inline constexpr unsigned workerPoolThreads = 4;
boost::asio::thread_pool& workerPool();
inline boost::asio::any_io_executor poolExecutor() {
  return workerPool().get_executor();
}

// Runs `step` on `executor` and resumes the awaiting coroutine with its result
// or its exception. The step must not block on the awaiting coroutine.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> runOn(boost::asio::any_io_executor executor,
                                                      F step) {
  using Result = std::invoke_result_t<F>;
  auto body = [step = std::move(step)]() mutable -> boost::asio::awaitable<Result> {
    co_return step();
  };
  co_return co_await boost::asio::co_spawn(executor, std::move(body), boost::asio::use_awaitable);
}

// A store step: `step` runs on the main queue.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> onMainQueue(F step) {
  co_return co_await runOn(MainQueue::executor(), std::move(step));
}

}  // namespace vx::platform
