#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "Platform/Executors.h"
#include "Platform/FileProviderThreads.h"
#include "tests/fixtures/ThreadSlots.h"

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

// Whether `threads` tasks posted to `pool` all ran at the same time.
bool runSideBySide(boost::asio::thread_pool& pool, int threads) {
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  for (int i = 0; i < threads; ++i) {
    boost::asio::post(pool, [&] {
      std::unique_lock lock(mutex);
      ++arrived;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= threads; });
    });
  }
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= threads; });
}

using ExecutorsDeathTest = test::ThreadShortageTest;

// A pool of which only some threads could start is not kept waiting for
// those: the caller learns why, and the next caller, once threads can start
// again, gets the whole pool.
TEST_F(ExecutorsDeathTest, APoolShortOfThreadsFailsAndIsMadeOnceThreadsAreBack) {
  EXPECT_EXIT(
      {
        // Waiting for its own threads, the pool would hold the test for ever.
        alarm(30);
        poolExecutor();
        test::requireInChild(test::ThreadSlots::limit(), "the process can be limited");
        test::ThreadSlots slots;
        slots.holdAllBut(1);
        bool failed = false;
        try {
          fileProviderThreads();
        } catch (const std::system_error&) {
          failed = true;
        }
        test::requireInChild(failed, "a pool whose second thread cannot start fails");
        slots.releaseAll();
        test::requireInChild(runSideBySide(fileProviderThreads(), 2), "both threads run later");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vx::platform
