/*
 * Checks on which thread a coroutine runs when it is spawned on an InlineStartExecutor built from
 * a pool's executor. While a Scope lives on the spawning thread, the coroutine starts inside
 * co_spawn and goes on in the pool after its first wait. Outside a scope, and for a plain post
 * even inside one, the work runs on the pool.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>
#include <thread>

#include "Platform/Executors.h"
#include "Platform/InlineStartExecutor.h"

namespace vx::platform {
namespace {

struct Threads {
  std::thread::id start;
  std::thread::id afterWait;
};

// Records the thread it starts on, waits once, and records the thread it resumes on.
boost::asio::awaitable<void> startWaitResume(Threads& seen, std::promise<void>& done) {
  seen.start = std::this_thread::get_id();
  const auto executor = co_await boost::asio::this_coro::executor;
  // Posting to its own executor suspends the coroutine and queues the rest as new work.
  co_await boost::asio::post(executor, boost::asio::use_awaitable);
  seen.afterWait = std::this_thread::get_id();
  done.set_value();
}

TEST(InlineStartExecutorTest, ATaskSpawnedInsideTheScopeStartsHereAndResumesOnThePool) {
  Threads seen;
  std::promise<void> done;
  {
    InlineStartExecutor::Scope here;
    boost::asio::co_spawn(InlineStartExecutor(workerPool().get_executor()),
                          startWaitResume(seen, done), boost::asio::detached);
    EXPECT_EQ(seen.start, std::this_thread::get_id()) << "it ran before co_spawn returned";
  }
  // The promise is set after afterWait is written, so this wait must come before that field is
  // read.
  done.get_future().get();
  EXPECT_NE(seen.afterWait, std::this_thread::get_id());
  // A default id means no thread, which rules out a field that was never written.
  EXPECT_NE(seen.afterWait, std::thread::id());
}

TEST(InlineStartExecutorTest, OutsideTheScopeAndForPostsWorkGoesToThePool) {
  const InlineStartExecutor executor(workerPool().get_executor());
  Threads seen;
  std::promise<void> done;
  boost::asio::co_spawn(executor, startWaitResume(seen, done), boost::asio::detached);
  done.get_future().get();
  EXPECT_NE(seen.start, std::this_thread::get_id());

  InlineStartExecutor::Scope here;
  std::promise<std::thread::id> posted;
  boost::asio::post(executor, [&] { posted.set_value(std::this_thread::get_id()); });
  EXPECT_NE(posted.get_future().get(), std::this_thread::get_id());
}

// A task that never waits, spawned inside the scope, is over before co_spawn
// returns once it ends with endWithoutHandOff(): its completion does not wait
// for the pool, whose one thread is busy here.
TEST(InlineStartExecutorTest, ATaskEndingWithoutHandOffCompletesBeforeCoSpawnReturns) {
  boost::asio::thread_pool pool(1);
  std::promise<void> release;
  std::promise<void> busy;
  boost::asio::post(pool, [&] {
    busy.set_value();
    release.get_future().wait();
  });
  // Spawning only once the pool's thread is occupied ensures that a completion queued there could
  // not run yet, leaving completed at 0.
  busy.get_future().wait();
  const auto task = []() -> boost::asio::awaitable<int> {
    co_await endWithoutHandOff();
    co_return 7;
  };
  int completed = 0;
  {
    InlineStartExecutor::Scope here;
    boost::asio::co_spawn(InlineStartExecutor(pool.get_executor()), task(),
                          [&](const std::exception_ptr&, int value) { completed = value; });
  }
  EXPECT_EQ(completed, 7);
  // Without this, the blocked job would never end and join() would wait for ever.
  release.set_value();
  pool.join();
}

}  // namespace
}  // namespace vx::platform
