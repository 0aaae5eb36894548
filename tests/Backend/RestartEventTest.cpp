#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "Backend/BackendMain.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/UiEventHolder.h"
#include "Platform/Executors.h"

namespace vx {
namespace {

void queueRestartEvent() {
  boost::asio::co_spawn(platform::poolExecutor(), BackendMain::queueRestartEventForAllDomains(),
                        boost::asio::use_future)
      .get();
}

TEST(RestartEventTest, SignalQueuesOneRestartPerRegisteredDomainAndAlwaysWakesTheWaiters) {
  auto& holder = UiEventHolder::shared();
  ASSERT_TRUE(holder.eventDomainIds().empty());
  const auto before = uiEventWaiters()->generation();
  queueRestartEvent();
  EXPECT_GT(uiEventWaiters()->generation(), before) << "woken even with no domain registered";
  EXPECT_TRUE(holder.pendingEvents("a").empty());

  holder.registerDomain("a");
  holder.registerDomain("b");
  const auto afterFirst = uiEventWaiters()->generation();
  queueRestartEvent();
  EXPECT_GT(uiEventWaiters()->generation(), afterFirst);
  for (const std::string id : {"a", "b"}) {
    auto pending = holder.pendingEvents(id);
    ASSERT_EQ(pending.size(), 1u) << id;
    EXPECT_EQ(pending[0].eventtype(), SingleUiEvent::RESTART_APP);
    EXPECT_EQ(pending[0].domain().id(), id);
    EXPECT_EQ(pending[0].importance(), SingleUiEvent::IMPORTANCE_SYSTEM);
  }
}

}  // namespace
}  // namespace vx
