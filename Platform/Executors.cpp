#include "Platform/Executors.h"

#include <boost/asio/executor_work_guard.hpp>
#include <mutex>
#include <thread>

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

boost::asio::thread_pool& workerPool() {
  static auto* pool =
      new boost::asio::thread_pool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace vx::platform
