/*
 * Tests the holder of pinned root items, which keeps one list and one waiter for each domain.
 * Storing a list replaces the old one and, if the domain already had an entry, raises its waiter's
 * generation and resumes whoever waits on it. Asking for a waiter creates the entry, so the order
 * of reads, stores and waiter requests decides what a test sees.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Backend/Service/PinRootItemsHolder.h"
#include "rpc/MessageEquality.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"

namespace vx {
namespace {

// Each identifier becomes a directory directly under the root, so "a" gets the path "/a".
PinRootItems itemsWith(const std::vector<std::string>& identifiers) {
  PinRootItems items;
  for (const auto& identifier : identifiers) {
    PinRootItem* item = items.add_pinneditems();
    item->set_identifier(identifier);
    item->set_relpath("/" + identifier);
    item->set_itemtype(PinRootItem::DIR);
  }
  return items;
}

TEST(PinRootItemsHolderTest, AStoreWithoutEntryMakesOneAndWakesNobody) {
  PinRootItemsHolder holder;
  EXPECT_TRUE(messagesEqual(holder.pinRootItems("domain-1"), PinRootItems()));

  holder.setPinRootItems(itemsWith({"a", "b"}), "domain-1");

  EXPECT_TRUE(messagesEqual(holder.pinRootItems("domain-1"), itemsWith({"a", "b"})));
  // Had the read or the store found an entry, the store would have woken it.
  EXPECT_EQ(holder.waiter("domain-1")->generation(), 0u);
}

TEST(PinRootItemsHolderTest, AStoreReplacesTheListAndWakesTheDomainsWaiterOnly) {
  PinRootItemsHolder holder;
  const auto waiter = holder.waiter("domain-1");
  const auto otherWaiter = holder.waiter("domain-2");
  EXPECT_EQ(waiter->generation(), 0u);
  EXPECT_EQ(holder.waiter("domain-1"), waiter);
  EXPECT_TRUE(messagesEqual(holder.pinRootItems("domain-1"), PinRootItems()));

  test::RunningContext context;
  // Waits for a generation other than 0. The check after it shows that the wait really is parked,
  // as otherwise its later completion would prove nothing about the store.
  auto parked = test::start(context.executor(), waiter->wait(0));
  EXPECT_FALSE(test::readyWithin(parked, test::kSettle));

  holder.setPinRootItems(itemsWith({"a"}), "domain-1");
  ASSERT_TRUE(test::readyWithin(parked, test::kPatience));
  EXPECT_EQ(parked.get(), 1u);
  EXPECT_TRUE(messagesEqual(holder.pinRootItems("domain-1"), itemsWith({"a"})));
  EXPECT_EQ(holder.waiter("domain-1"), waiter);
  EXPECT_EQ(otherWaiter->generation(), 0u);

  // An empty list is stored and announced like any other, which takes the generation from 1 to 2.
  holder.setPinRootItems(PinRootItems(), "domain-1");
  EXPECT_TRUE(messagesEqual(holder.pinRootItems("domain-1"), PinRootItems()));
  EXPECT_EQ(waiter->generation(), 2u);
}

}  // namespace
}  // namespace vx
