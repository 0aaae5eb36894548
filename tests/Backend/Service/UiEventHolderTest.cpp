/*
 * Follows user interface events from queueing to collection, with one backlog per domain id.
 * Events for one domain go to the backlog of the id they carry, while a broadcast is copied to the
 * ids registered at that moment. Registering and queueing are separate: neither does the work of
 * the other.
 */
#include <gtest/gtest.h>

#include "Backend/Service/SingleUiEventBuilder.h"
#include "Backend/Service/UiEventHolder.h"

namespace vx {
namespace {

SingleUiEvent eventFor(const std::string& domainId, const std::string& message) {
  Domain domain;
  domain.set_id(domainId);
  domain.set_name("name of " + domainId);
  auto event =
      singleUiEvent::make(SingleUiEvent::SHOW_RMC_MESSAGE, singleUiEvent::Domains::one(domain));
  event.set_rmcmessage(message);
  return event;
}

TEST(UiEventHolderTest, RestartForAllDomainsReachesOnlyRegisteredIdsEachOnce) {
  UiEventHolder holder;
  auto restart = singleUiEvent::make(SingleUiEvent::RESTART_APP, singleUiEvent::Domains::all());
  holder.addEventToAllDomains(restart);
  EXPECT_TRUE(holder.pendingEvents("a").empty()) << "no id was registered yet";

  holder.registerDomain("a");
  // The empty string counts as an id of its own and receives broadcasts too, while the second "a"
  // adds nothing.
  holder.registerDomain("");
  holder.registerDomain("a");
  EXPECT_EQ(holder.eventDomainIds(), (std::vector<std::string>{"a", ""}));

  holder.addEventToAllDomains(restart);
  for (const std::string id : {"a", ""}) {
    auto pending = holder.pendingEvents(id);
    ASSERT_EQ(pending.size(), 1u) << "id '" << id << "'";
    EXPECT_EQ(pending[0].eventtype(), SingleUiEvent::RESTART_APP);
    Domain onlyTheId;
    onlyTheId.set_id(id);
    // Comparing the serialized bytes proves that the copy's domain carries the id and no other
    // field, such as a name.
    EXPECT_EQ(pending[0].domain().SerializeAsString(), onlyTheId.SerializeAsString());
  }
}

TEST(UiEventHolderTest, BacklogIsTakenNewestFirstAndDomainsKeepApart) {
  UiEventHolder holder;
  for (const std::string message : {"first", "second", "third"}) {
    holder.addEvent(eventFor("a", message));
  }
  holder.addEvent(eventFor("b", "other"));

  std::vector<std::string> taken;
  // Each call removes the event it returns, so the loop ends once the backlog of a is empty.
  while (auto event = holder.takeLatestEvent("a")) {
    taken.push_back(event->rmcmessage());
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(holder.pendingEvents("b").size(), 1u);
  EXPECT_TRUE(holder.eventDomainIds().empty()) << "queueing registers no id";
}

TEST(UiEventHolderTest, EventWithoutDomainIsDropped) {
  UiEventHolder holder;
  holder.registerDomain("a");
  // An event made for all domains and passed to addEvent reaches neither the registered id nor the
  // empty one.
  holder.addEvent(singleUiEvent::make(SingleUiEvent::SYNC_STARTED, singleUiEvent::Domains::all()));
  EXPECT_FALSE(holder.takeLatestEvent("a").has_value());
  EXPECT_FALSE(holder.takeLatestEvent("").has_value());
}

}  // namespace
}  // namespace vx
