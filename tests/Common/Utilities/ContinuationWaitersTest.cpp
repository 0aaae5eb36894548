#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/this_coro.hpp>
#include <mutex>
#include <string>
#include <thread>

#include "Common/Utilities/ContinuationWaiters.h"
#include "Common/Utilities/KeyedContinuationWaiters.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"

namespace {

namespace asio = boost::asio;
using vx::ContinuationWaiters;
using vx::test::kPatience;
using vx::test::kSettle;
using vx::test::readyWithin;
using vx::test::RunningContext;
using vx::test::start;

class ContinuationWaitersTest : public ::testing::Test {
 protected:
  RunningContext context_{2};
  ContinuationWaiters waiters_;
};

TEST_F(ContinuationWaitersTest, WaitOnANewObjectSuspendsUntilTheFirstNotification) {
  auto woken = start(context_.executor(), waiters_.wait(0));
  EXPECT_FALSE(readyWithin(woken, kSettle));
  waiters_.notifyAll();
  ASSERT_TRUE(readyWithin(woken, kPatience));
  EXPECT_EQ(woken.get(), 1u);
  EXPECT_EQ(waiters_.generation(), 1u);
}

TEST_F(ContinuationWaitersTest, WaitForAnOldGenerationReturnsTheCurrentOneAtOnce) {
  for (int i = 0; i < 5; ++i) waiters_.notifyAll();
  auto found = start(context_.executor(), waiters_.wait(3));
  ASSERT_TRUE(readyWithin(found, kPatience));
  EXPECT_EQ(found.get(), 5u);
}

TEST_F(ContinuationWaitersTest, ParkedWaiterGetsTheGenerationOfTheNotificationThatTookIt) {
  // The waiter's own context does not run while the two notifications happen.
  asio::io_context idle;
  auto woken = start(idle.get_executor(), waiters_.wait(0));
  idle.run_one();  // parks it
  waiters_.notifyAll();
  waiters_.notifyAll();
  idle.run();
  ASSERT_TRUE(readyWithin(woken, kPatience));
  EXPECT_EQ(woken.get(), 1u);

  auto next = start(context_.executor(), waiters_.wait(1));
  ASSERT_TRUE(readyWithin(next, kPatience));
  EXPECT_EQ(next.get(), 2u);
}

TEST_F(ContinuationWaitersTest, NotifyResumesWaitersOnTheirOwnExecutorNeverInline) {
  asio::io_context waiterContext;
  std::thread::id resumedOn;
  auto task = [&]() -> asio::awaitable<void> {
    co_await waiters_.wait(0);
    resumedOn = std::this_thread::get_id();
  };
  auto done = start(waiterContext.get_executor(), task());
  waiterContext.run_one();  // parks it

  std::mutex producerLock;
  {
    std::lock_guard guard(producerLock);
    waiters_.notifyAll();
    // Nothing of the waiter ran inside the producer's critical section.
    EXPECT_FALSE(readyWithin(done, std::chrono::milliseconds(0)));
  }
  std::thread::id runnerId;
  std::thread runner([&] {
    runnerId = std::this_thread::get_id();
    waiterContext.run();
  });
  runner.join();
  ASSERT_TRUE(readyWithin(done, kPatience));
  EXPECT_EQ(resumedOn, runnerId);
}

TEST_F(ContinuationWaitersTest, TimedWaitTimesOutAndReleasesEveryOtherWaiter) {
  auto other = start(context_.executor(), waiters_.wait(0));
  auto timed = start(context_.executor(), waiters_.wait(0, 20));
  ASSERT_TRUE(readyWithin(timed, kPatience));
  EXPECT_EQ(timed.get(), std::pair(std::uint64_t{1}, false));
  ASSERT_TRUE(readyWithin(other, kPatience));
  EXPECT_EQ(other.get(), 1u);

  // The bumped generation does not make the next wait return at once.
  auto next = start(context_.executor(), waiters_.wait(1, 20));
  ASSERT_TRUE(readyWithin(next, kPatience));
  EXPECT_EQ(next.get(), std::pair(std::uint64_t{2}, false));
}

TEST_F(ContinuationWaitersTest, TimedWaitWhoseGenerationMovedReturnsAtOnce) {
  waiters_.notifyAll();
  auto timed = start(context_.executor(), waiters_.wait(0, 60'000));
  ASSERT_TRUE(readyWithin(timed, kPatience));
  EXPECT_EQ(timed.get(), std::pair(std::uint64_t{1}, true));
}

TEST_F(ContinuationWaitersTest, NotificationBeforeTheTimeOutCancelsTheSleeper) {
  auto timed = start(context_.executor(), waiters_.wait(0, 60'000));
  EXPECT_FALSE(readyWithin(timed, kSettle));
  waiters_.notifyAll();
  // Returning at all shows the sleeper was cancelled: the wait ends when both halves have.
  ASSERT_TRUE(readyWithin(timed, kPatience));
  EXPECT_EQ(timed.get(), std::pair(std::uint64_t{1}, true));
  EXPECT_EQ(waiters_.generation(), 1u);
}

TEST_F(ContinuationWaitersTest, HugeTimeOutIsAcceptedAndStillWakesOnNotification) {
  auto timed = start(context_.executor(), waiters_.wait(0, UINT64_MAX));
  EXPECT_FALSE(readyWithin(timed, kSettle));
  waiters_.notifyAll();
  ASSERT_TRUE(readyWithin(timed, kPatience));
  EXPECT_EQ(timed.get(), std::pair(std::uint64_t{1}, true));
}

// Consumers follow the calling order (read the state, then wait with the generation seen)
// while producers change the state and notify from many threads. A notification lost
// between the test and the parking would leave a consumer waiting for ever.
TEST(ContinuationWaitersStressTest, NoNotificationIsLostBetweenTheTestAndTheParking) {
  constexpr int kConsumers = 32;
  constexpr int kProducers = 8;
  constexpr int kChangesEach = 500;
  constexpr int kTotal = kProducers * kChangesEach;

  RunningContext context(8);
  ContinuationWaiters waiters;
  std::atomic<int> state{0};

  auto consumer = [&]() -> asio::awaitable<int> {
    std::uint64_t seen = 0;
    int wakeUps = 0;
    while (state.load() < kTotal) {
      seen = co_await waiters.wait(seen);
      ++wakeUps;
    }
    co_return wakeUps;
  };
  std::vector<std::future<int>> consumers;
  for (int i = 0; i < kConsumers; ++i) consumers.push_back(start(context.executor(), consumer()));

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&] {
      for (int i = 0; i < kChangesEach; ++i) {
        state.fetch_add(1);
        waiters.notifyAll();
      }
    });
  }
  for (auto& producer : producers) producer.join();
  for (auto& done : consumers) {
    ASSERT_TRUE(readyWithin(done, kPatience)) << "a consumer missed the last notification";
    EXPECT_GE(done.get(), 0);
  }
  EXPECT_EQ(waiters.generation(), static_cast<std::uint64_t>(kTotal));
}

TEST(KeyedContinuationWaitersTest, OneObjectPerKeyForTheLifeOfTheOwner) {
  vx::KeyedContinuationWaiters<std::string> keyed;
  const auto first = keyed.acquireWaiters("domain-a");
  EXPECT_EQ(keyed.acquireWaiters("domain-a"), first);
  EXPECT_NE(keyed.acquireWaiters("domain-b"), first);
}

TEST(KeyedContinuationWaitersTest, NotifyReachesOnlyItsKeyAndIgnoresUnknownKeys) {
  vx::KeyedContinuationWaiters<std::string> keyed;
  EXPECT_NO_THROW(keyed.notifyAll("never-acquired"));
  EXPECT_EQ(keyed.acquireWaiters("never-acquired")->generation(), 0u);

  const auto a = keyed.acquireWaiters("a");
  const auto b = keyed.acquireWaiters("b");
  keyed.notifyAll("a");
  EXPECT_EQ(a->generation(), 1u);
  EXPECT_EQ(b->generation(), 0u);
}

}  // namespace
