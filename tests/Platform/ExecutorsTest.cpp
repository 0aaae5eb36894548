#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <stdexcept>
#include <thread>

#include "Platform/Executors.h"

namespace vx::platform {
namespace {

TEST(ExecutorsTest, StoreStepRunsOnTheMainQueueThreadAndReturnsItsResult) {
  MainQueue::startBackgroundThread();
  std::thread::id stepThread;
  auto task = [&]() -> boost::asio::awaitable<int> {
    auto step = [&] {
      stepThread = std::this_thread::get_id();
      return 42;
    };
    co_return co_await onMainQueue(step);
  };
  auto result = boost::asio::co_spawn(poolExecutor(), task, boost::asio::use_future);
  EXPECT_EQ(result.get(), 42);
  auto probe = boost::asio::co_spawn(
      MainQueue::executor(),
      []() -> boost::asio::awaitable<std::thread::id> { co_return std::this_thread::get_id(); },
      boost::asio::use_future);
  EXPECT_EQ(stepThread, probe.get());
}

TEST(ExecutorsTest, StoreStepExceptionReachesTheCaller) {
  MainQueue::startBackgroundThread();
  auto task = []() -> boost::asio::awaitable<void> {
    auto step = []() -> int {
      throw std::runtime_error("step failed");
    };
    co_await onMainQueue(step);
  };
  auto result = boost::asio::co_spawn(poolExecutor(), task, boost::asio::use_future);
  EXPECT_THROW(result.get(), std::runtime_error);
}

}  // namespace
}  // namespace vx::platform
