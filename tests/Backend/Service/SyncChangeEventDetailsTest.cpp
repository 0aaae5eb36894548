/*
 * Exercises a list of sync change events kept per domain id, from adding through reading to
 * taking, which empties the list. The first two tests use a holder of their own. The last one goes
 * through the service coroutine and so works on the process-wide holder and waiter registry, which
 * is why it picks its own domain id and compares generations relative to a starting value.
 */
#include <gtest/gtest.h>

#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SyncChangeEventDetails.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

// Equal numbers give equal events, so an expected list can be built anew from the numbers alone.
EventDetails lockEvent(int n) {
  return EventDetails{"LOCK_FILE", std::to_string(n), "/f" + std::to_string(n), std::nullopt};
}

TEST(SyncChangeEventDetailsTest, KeepsArrivalOrderPerDomainAndTakeEmptiesTheList) {
  SyncChangeEventDetails holder;
  holder.addEvent("a", lockEvent(1));
  holder.addEvent("b", lockEvent(2));
  holder.addEvent("a", lockEvent(3));
  EXPECT_EQ(holder.takeEvents("a"), (std::vector<EventDetails>{lockEvent(1), lockEvent(3)}));
  EXPECT_TRUE(holder.takeEvents("a").empty());
  EXPECT_TRUE(holder.takeEvents("never").empty());
  EXPECT_EQ(holder.events("b"), std::vector<EventDetails>{lockEvent(2)});
}

TEST(SyncChangeEventDetailsTest, FullListDropsTheOldestWithOneWarningPerOverflow) {
  testing::LogLinesCapture log;
  SyncChangeEventDetails holder;
  const int bound = static_cast<int>(SyncChangeEventDetails::maxEventsPerDomain);
  // Adds numbers 0 to bound + 2, three more than fit, so 0, 1 and 2 fall out and 3 becomes the
  // front.
  for (int n = 0; n < bound + 3; ++n) holder.addEvent("a", lockEvent(n));
  auto kept = holder.events("a");
  ASSERT_EQ(kept.size(), SyncChangeEventDetails::maxEventsPerDomain);
  EXPECT_EQ(kept.front(), lockEvent(3));
  EXPECT_EQ(kept.back(), lockEvent(bound + 2));
  const std::string warning = "Sync change list of domain a is full";
  auto countWarnings = [&] {
    std::size_t count = 0;
    for (const auto& line : log.lines()) count += line.find(warning) != std::string::npos;
    return count;
  };
  // Three events were dropped in a row, yet the warning is logged once for the whole overflow.
  EXPECT_EQ(countWarnings(), 1u);

  // A drained list may overflow again, and then warns again.
  holder.takeEvents("a");
  for (int n = 0; n < bound + 1; ++n) holder.addEvent("a", lockEvent(n));
  EXPECT_EQ(countWarnings(), 2u);
  EXPECT_EQ(holder.events("a").front(), lockEvent(1));
}

TEST(SyncChangeEventDetailsTest, AddSyncChangeEventStoresWhenGivenAndWakesTheDomainEitherWay) {
  test::RunningContext context;
  Domain domain;
  domain.set_id("sync-change-test-domain");
  auto waiters = syncChangeWaiters().acquireWaiters(domain.id());
  const auto before = waiters->generation();

  auto none = test::start(context.executor(), Service::addSyncChangeEvent(domain, std::nullopt));
  none.get();
  // A call without an event still raises the generation by one but leaves the stored list empty.
  EXPECT_EQ(waiters->generation(), before + 1);
  EXPECT_TRUE(SyncChangeEventDetails::shared().events(domain.id()).empty());

  auto one = test::start(context.executor(), Service::addSyncChangeEvent(domain, lockEvent(7)));
  one.get();
  EXPECT_EQ(waiters->generation(), before + 2);
  EXPECT_EQ(SyncChangeEventDetails::shared().takeEvents(domain.id()),
            std::vector<EventDetails>{lockEvent(7)});
}

}  // namespace
}  // namespace vx
