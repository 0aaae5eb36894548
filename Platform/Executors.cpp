#include "Platform/Executors.h"

#include <boost/asio/executor_work_guard.hpp>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vx::platform {

namespace {

std::once_flag backgroundStarted;

}  // namespace

boost::asio::io_context& MainQueue::context() {
  // Process-wide and never destroyed: work may be posted to it from threads
  // that outlive static destruction.
  static auto* context = new boost::asio::io_context(1);
  return *context;
}

void MainQueue::runOnCurrentThread() {
  auto guard = boost::asio::make_work_guard(context());
  context().run();
}

void MainQueue::startBackgroundThread() {
  std::call_once(backgroundStarted, [] { std::thread([] { runOnCurrentThread(); }).detach(); });
}

boost::asio::thread_pool* newProcessThreadPool(std::size_t threads) {
  // A pool of no threads of its own, run by threads that it does not join.
  auto pool = std::make_unique<boost::asio::thread_pool>(0);
  std::vector<std::thread> started;
  started.reserve(threads);
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      started.emplace_back([run = pool.get()] { run->attach(); });
    }
  } catch (...) {
    pool->stop();
    for (auto& thread : started) thread.join();
    throw;
  }
  for (auto& thread : started) thread.detach();
  return pool.release();
}

boost::asio::thread_pool& workerPool() {
  // A mostly idle daemon that answers bursts: nothing blocks a coroutine
  // thread, so a few threads keep up with the bursts, and every further one
  // would only cost its stack, its allocator arena and its wake-ups.
  static auto* pool = newProcessThreadPool(workerPoolThreads);
  return *pool;
}

}  // namespace vx::platform
