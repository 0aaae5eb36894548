/*
 * Checks that LimitedTaskQueue lets no more operations in than its limit, hands freed slots to
 * waiters in arrival order and passes results and errors through. Scripted operations stop at a
 * gate the test opens, so a test can hold a slot for as long as it needs and read the recorded
 * events meanwhile. Stress cases then race many short operations on eight threads, and the last
 * tests check that queues looked up by string key are shared per key and independent between keys.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/Utilities/ContinuationWaiters.h"
#include "Common/Utilities/LimitedTaskQueue.h"
#include "Common/Utilities/StringKeyLimitedTaskQueue.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"

namespace {

namespace asio = boost::asio;
using vx::LimitedTaskQueue;
using vx::test::kPatience;
using vx::test::kSettle;
using vx::test::readyWithin;
using vx::test::RunningContext;
using vx::test::start;

// Operations that record when they start and end, and finish only when the test lets them.
class Script {
 public:
  asio::awaitable<void> operation(std::string name, bool fails = false) {
    record(name + " start");
    // The coroutine's own reference keeps the gate alive for the whole wait.
    auto gate = gate_;
    co_await gate->wait(0);
    record(name + " end");
    if (fails) throw std::runtime_error(name + " failed");
  }

  // Lets every operation that has started (and every later one) finish.
  void open() { gate_->notifyAll(); }

  std::vector<std::string> events() const {
    std::lock_guard guard(lock_);
    return events_;
  }

  // Waits until `count` events have been recorded.
  bool eventually(std::size_t count) const {
    // Polls because events come from the context's threads; the deadline turns an event that does
    // not come into a failed assertion instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (events().size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  void record(std::string event) {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
  }

  mutable std::mutex lock_;
  std::vector<std::string> events_;
  std::shared_ptr<vx::ContinuationWaiters> gate_ = std::make_shared<vx::ContinuationWaiters>();
};

class LimitedTaskQueueTest : public ::testing::Test {
 protected:
  std::future<void> runNamed(LimitedTaskQueue& queue, Script& script, std::string name,
                             bool fails = false) {
    // The name is copied into the lambda and again into the coroutine, but the script is held by
    // reference and has to outlive the run.
    auto op = [&script, name, fails] {
      return script.operation(name, fails);
    };
    return start(context_.executor(), queue.run(op));
  }

  RunningContext context_{4};
};

TEST_F(LimitedTaskQueueTest, LimitOneRunsTheSecondOnlyAfterTheFirstFailed) {
  LimitedTaskQueue queue(1);
  Script first;
  Script second;
  auto a = runNamed(queue, first, "A", /*fails=*/true);
  // A must be known to hold the slot before B is started, or B might get in first on another
  // thread.
  ASSERT_TRUE(first.eventually(1));
  auto b = runNamed(queue, second, "B");
  EXPECT_FALSE(readyWithin(b, kSettle));
  // An unfinished B could also be one waiting at its gate; the empty event list shows that it has
  // not been let in.
  EXPECT_TRUE(second.events().empty());

  first.open();
  ASSERT_TRUE(readyWithin(a, kPatience));
  EXPECT_THROW(a.get(), std::runtime_error);
  // B's start proves that A's exception gave the slot back.
  ASSERT_TRUE(second.eventually(1));
  second.open();
  ASSERT_TRUE(readyWithin(b, kPatience));
  EXPECT_NO_THROW(b.get());
  EXPECT_EQ(queue.runningTasks(), 0);
}

TEST_F(LimitedTaskQueueTest, SlotsGoToWaitersInArrivalOrder) {
  LimitedTaskQueue queue(3);
  Script a, b, c, d, e;
  auto fa = runNamed(queue, a, "A");
  auto fb = runNamed(queue, b, "B");
  auto fc = runNamed(queue, c, "C");
  ASSERT_TRUE(a.eventually(1) && b.eventually(1) && c.eventually(1));
  auto fd = runNamed(queue, d, "D");
  while (queue.waitingTasks() < 1) std::this_thread::yield();
  // E is started only once D is counted as waiting; otherwise the context's threads could queue
  // them in either order and the check for overtaking would mean nothing.
  auto fe = runNamed(queue, e, "E");
  while (queue.waitingTasks() < 2) std::this_thread::yield();
  EXPECT_EQ(queue.runningTasks(), 3);

  b.open();
  ASSERT_TRUE(readyWithin(fb, kPatience));
  ASSERT_TRUE(d.eventually(1));
  EXPECT_TRUE(e.events().empty()) << "E overtook D";
  // B's slot passes straight to D, so the count goes from A, B, C to A, C, D without dropping to
  // 2.
  EXPECT_EQ(queue.runningTasks(), 3) << "a handed-over slot stays counted";

  a.open();
  ASSERT_TRUE(e.eventually(1));
  for (auto* script : {&c, &d, &e}) script->open();
  for (auto* done : {&fa, &fc, &fd, &fe}) ASSERT_TRUE(readyWithin(*done, kPatience));
  EXPECT_EQ(queue.runningTasks(), 0);
}

TEST_F(LimitedTaskQueueTest, RunPassesResultsAndErrorsThrough) {
  LimitedTaskQueue queue(2);
  auto answer = []() -> asio::awaitable<int> {
    co_return 42;
  };
  // The unreachable co_return makes this lambda a coroutine, so the exception is raised when the
  // queue awaits it and not when the lambda is called.
  auto failing = []() -> asio::awaitable<std::string> {
    throw std::invalid_argument("bad request");
    co_return std::string();
  };
  auto value = start(context_.executor(), queue.run(answer));
  ASSERT_TRUE(readyWithin(value, kPatience));
  EXPECT_EQ(value.get(), 42);

  auto error = start(context_.executor(), queue.run(failing));
  ASSERT_TRUE(readyWithin(error, kPatience));
  try {
    error.get();
    ADD_FAILURE() << "the operation's error was swallowed";
  } catch (const std::invalid_argument& caught) {
    EXPECT_STREQ(caught.what(), "bad request");
  }
  EXPECT_EQ(queue.runningTasks(), 0);
}

TEST_F(LimitedTaskQueueTest, ReleaseLowersTheCountOnlyWithoutWaiters) {
  LimitedTaskQueue queue(1);
  // Takes a slot without an operation, so the test itself has to release it.
  auto first = start(context_.executor(), queue.addToQueue());
  ASSERT_TRUE(readyWithin(first, kPatience));
  EXPECT_EQ(queue.runningTasks(), 1);

  auto second = start(context_.executor(), queue.addToQueue());
  EXPECT_FALSE(readyWithin(second, kSettle));
  queue.release();
  ASSERT_TRUE(readyWithin(second, kPatience));
  EXPECT_EQ(queue.runningTasks(), 1);

  queue.release();
  EXPECT_EQ(queue.runningTasks(), 0);
  queue.release();
  EXPECT_EQ(queue.runningTasks(), 0) << "a release too many must not open extra slots";
}

TEST(LimitedTaskQueueLimitTest, LimitBelowOneStillRunsOneAtATime) {
  EXPECT_EQ(LimitedTaskQueue(0).queueLimit(), 1);
  EXPECT_EQ(LimitedTaskQueue(-3).queueLimit(), 1);
}

// Many operations from many threads: never more than the limit inside at once, and all
// of them get their turn. Operations that end at once make releases race arrivals, so a
// slot is often handed to a waiter that has not yet suspended.
struct StressCase {
  int limit;
  int tasks;
  std::chrono::microseconds pause;
};

class LimitedTaskQueueStressTest : public ::testing::TestWithParam<StressCase> {};

TEST_P(LimitedTaskQueueStressTest, NeverMoreThanTheLimitInside) {
  const StressCase stress = GetParam();
  RunningContext context(8);
  LimitedTaskQueue queue(stress.limit);
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<int> finished{0};

  auto op = [&]() -> asio::awaitable<void> {
    const int now = ++inside;
    int seen = mostInside.load();
    // A failed exchange reloads seen, so the loop ends once the maximum is at least now. With now
    // 3 and seen 1, if another thread stores 2 first, the exchange fails, seen becomes 2 and the
    // retry stores 3.
    while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
    }
    if (stress.pause.count() > 0) {
      asio::steady_timer pause(co_await asio::this_coro::executor, stress.pause);
      co_await pause.async_wait(asio::use_awaitable);
    }
    // Has to come before the operation ends: once the slot is free a successor may enter, and
    // counting both would push the maximum past the limit.
    --inside;
    ++finished;
  };
  std::vector<std::future<void>> tasks;
  for (int i = 0; i < stress.tasks; ++i) tasks.push_back(start(context.executor(), queue.run(op)));
  for (auto& task : tasks) ASSERT_TRUE(readyWithin(task, kPatience));
  EXPECT_EQ(finished.load(), stress.tasks);
  EXPECT_LE(mostInside.load(), stress.limit);
  // Without a pause the operations may happen not to overlap, so reaching the limit is expected
  // only when each one lingers inside.
  if (stress.pause.count() > 0) {
    EXPECT_EQ(mostInside.load(), stress.limit);
  }
  EXPECT_EQ(queue.runningTasks(), 0);
  EXPECT_EQ(queue.waitingTasks(), 0u);
}

// The pausing case fills every slot; the two without a pause stress the handover, with limit 1
// making any overlap show as a maximum of 2.
INSTANTIATE_TEST_SUITE_P(Cases, LimitedTaskQueueStressTest,
                         ::testing::Values(StressCase{3, 400, std::chrono::microseconds(50)},
                                           StressCase{1, 20000, std::chrono::microseconds(0)},
                                           StressCase{3, 20000, std::chrono::microseconds(0)}));

TEST(StringKeyLimitedTaskQueueTest, OneQueuePerKeyWithTheSharedLimit) {
  vx::StringKeyLimitedTaskQueue queues(3);
  const auto a = queues.queue("domain-a");
  EXPECT_EQ(queues.queue("domain-a"), a);
  EXPECT_EQ(a->queueLimit(), 3);
  EXPECT_NE(queues.queue("domain-b"), a);
}

TEST(StringKeyLimitedTaskQueueTest, QueuesOfTwoKeysDoNotLimitEachOther) {
  RunningContext context(2);
  vx::StringKeyLimitedTaskQueue queues(1);
  // Fills the only slot of "a". "b" must still get in at once, while a second request for "a"
  // waits until the release below, which reaches the same queue through a new lookup.
  auto busy = start(context.executor(), queues.queue("a")->addToQueue());
  ASSERT_TRUE(readyWithin(busy, kPatience));
  auto other = start(context.executor(), queues.queue("b")->addToQueue());
  EXPECT_TRUE(readyWithin(other, kPatience));
  auto same = start(context.executor(), queues.queue("a")->addToQueue());
  EXPECT_FALSE(readyWithin(same, kSettle));
  queues.queue("a")->release();
  EXPECT_TRUE(readyWithin(same, kPatience));
}

}  // namespace
