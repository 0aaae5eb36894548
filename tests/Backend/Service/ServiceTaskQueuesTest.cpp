/*
 * Checks that a keyed task queue lets a fixed number of tasks per domain proceed and holds back
 * the next until a slot is released. Waiting for a slot is turned into a future, so a slot that is
 * granted shows as a ready future and one that is not as a timeout. The same test runs for both
 * queues, with their limits of 1 and 3.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <vector>

#include "Backend/Service/ServiceTaskQueues.h"
#include "Platform/Executors.h"

namespace vx {
namespace {

std::future<void> takeSlot(const std::shared_ptr<LimitedTaskQueue>& queue) {
  return boost::asio::co_spawn(platform::poolExecutor(), queue->addToQueue(),
                               boost::asio::use_future);
}

// A wait that times out leaves the future usable, so the same slot can be asked about again after
// a release.
bool holdsSlot(std::future<void>& slot) {
  return slot.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
}

struct QueueCase {
  const char* name;
  StringKeyLimitedTaskQueue& (*queues)();
  int limit;
};

class ServiceTaskQueuesTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(ServiceTaskQueuesTest, AdmitsItsLimitPerDomainAndKeepsDomainsApart) {
  const QueueCase& c = GetParam();
  auto domain = c.queues().queue(std::string(c.name) + "-domain-a");
  std::vector<std::future<void>> held;
  for (int i = 0; i < c.limit; ++i) {
    // A finished future does not give its slot back; only release() does, so the slots stay taken
    // through the loop.
    held.push_back(takeSlot(domain));
    ASSERT_TRUE(holdsSlot(held.back())) << "slot " << i;
  }
  auto waiting = takeSlot(domain);
  EXPECT_FALSE(holdsSlot(waiting)) << "one more than the limit waits";

  auto other = takeSlot(c.queues().queue(std::string(c.name) + "-domain-b"));
  EXPECT_TRUE(holdsSlot(other)) << "another domain does not wait";

  // One release frees one slot, which is just enough for the single task that waits.
  domain->release();
  EXPECT_TRUE(holdsSlot(waiting)) << "a released slot goes to the waiting task";
}

INSTANTIATE_TEST_SUITE_P(Queues, ServiceTaskQueuesTest,
                         ::testing::Values(QueueCase{"loginQueues", &loginQueues, 1},
                                           QueueCase{"domainTaskQueues", &domainTaskQueues, 3}),
                         [](const ::testing::TestParamInfo<QueueCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx
