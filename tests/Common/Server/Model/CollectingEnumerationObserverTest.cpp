/*
 * Checks that an observer gathers the pages of a file provider enumeration into one shared list
 * and hands its caller the next page, or nothing at the end. The fixture scripts what the
 * enumerator will deliver, and collect runs one page to completion. A caller reaches later pages
 * by passing the returned page back with the same enumerator and list. Errors come out of collect
 * as exceptions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Common/Server/Model/CollectingEnumerationObserver.h"
#include "Platform/FileProviderError.h"
#include "Platform/FileProviderScripts.h"
#include "tests/fixtures/PendingProviderFile.h"
#include "tests/fixtures/RunAwaitable.h"

namespace vx {
namespace {

using platform::FileProviderEnumerationKind;
using platform::FileProviderPage;
using testing::identifiers;
using testing::providerFiles;

class CollectingEnumerationObserverTest : public ::testing::Test {
 protected:
  // The script is stored under the same name and kind that the enumerator is built with, and that
  // is how the two meet. A second call in one test replaces the script under that key.
  std::shared_ptr<platform::FileProviderEnumerator> enumerator(
      platform::FileProviderEnumerationScript script) {
    scripts_->setEnumeration("app#0", FileProviderEnumerationKind::pendingItems, std::move(script));
    return std::make_shared<platform::FileProviderEnumerator>(
        scripts_, "app#0", FileProviderEnumerationKind::pendingItems);
  }

  static std::optional<FileProviderPage> collect(
      const std::shared_ptr<platform::FileProviderEnumerator>& enumerator, FileProviderPage page,
      const std::shared_ptr<CollectingEnumerationList>& list) {
    // The lambda captures by value, so the enumerator, page and list are held by the awaitable's
    // own factory and not by references to this call's parameters.
    return testing::runAwaitable<std::optional<FileProviderPage>>(
        [=] { return CollectingEnumerationObserver::collectPage(enumerator, page, list); });
  }

  std::shared_ptr<platform::FileProviderScripts> scripts_ =
      std::make_shared<platform::FileProviderScripts>();
};

TEST_F(CollectingEnumerationObserverTest, EmptyFirstPageEndsTheEnumerationWithAnEmptyList) {
  auto list = std::make_shared<CollectingEnumerationList>();
  EXPECT_EQ(collect(enumerator({}), FileProviderPage::initialPageSortedByName(), list),
            std::nullopt);
  EXPECT_TRUE(list->items.empty());
}

TEST_F(CollectingEnumerationObserverTest, TwoPagesFillOneListInDeliveryOrder) {
  // Delivery order is not id order; thirty items a page come in two deliveries.
  std::vector<std::int64_t> ids;
  // Ids run from 32 down to 1, so a list sorted by id would fail the final comparison. With thirty
  // a page, the first call adds 30 items and the second adds the last 2.
  for (std::int64_t id = 32; id > 0; --id) ids.push_back(id);
  auto source = enumerator({providerFiles(ids), 30});
  auto list = std::make_shared<CollectingEnumerationList>();
  const auto next = collect(source, FileProviderPage::initialPageSortedByName(), list);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(list->items.size(), 30u);
  EXPECT_EQ(collect(source, *next, list), std::nullopt);
  EXPECT_EQ(identifiers(list->items), identifiers(providerFiles(ids)));
}

// Items gathered before a failure stay in the list: with two items a page, 1 and 2 arrive, then
// the second page throws. A caller that retries with the same list must reckon with those items
// still being there.
TEST_F(CollectingEnumerationObserverTest, ErrorOnTheSecondPageFailsTheCallerAndKeepsTheFirstPage) {
  platform::FileProviderEnumerationScript script{providerFiles({1, 2, 3, 4}), 2, 1};
  script.failure = platform::FileProviderError(platform::FileProviderError::serverUnreachable,
                                               "The server went away");
  auto source = enumerator(script);
  auto list = std::make_shared<CollectingEnumerationList>();
  const auto next = collect(source, FileProviderPage::initialPageSortedByName(), list);
  ASSERT_TRUE(next.has_value());
  try {
    collect(source, *next, list);
    FAIL() << "expected the enumeration's error";
  } catch (const platform::FileProviderError& error) {
    EXPECT_EQ(error.code(), platform::FileProviderError::serverUnreachable);
    EXPECT_STREQ(error.what(), "The server went away");
  }
  EXPECT_EQ(identifiers(list->items), identifiers(providerFiles({1, 2})));
}

TEST_F(CollectingEnumerationObserverTest, PageThatTheEnumeratorNeverHandedOutHasExpired) {
  auto list = std::make_shared<CollectingEnumerationList>();
  try {
    // A page token is only good if this enumerator issued it; an invented one ends in pageExpired
    // and not in a fresh start from the first page.
    collect(enumerator({providerFiles({1})}), FileProviderPage{"page:x"}, list);
    FAIL() << "expected an expired page";
  } catch (const platform::FileProviderError& error) {
    EXPECT_EQ(error.code(), platform::FileProviderError::pageExpired);
  }
}

// A page's continuation may be resumed once. The first finish uses it up, so the error that
// follows stops the process instead of being dropped. EXPECT_DEATH runs the block in a child
// process and matches its error output, in which the name given to the continuation, "The page",
// must appear.
TEST(CollectingEnumerationObserverDeathTest, SecondFinishOfOnePageIsAFatalStop) {
  EXPECT_DEATH(
      {
        auto cont = std::make_shared<CollectingEnumerationObserver::PageContinuation>(
            [](std::exception_ptr, std::optional<FileProviderPage>) {}, "The page");
        CollectingEnumerationObserver observer(std::make_shared<CollectingEnumerationList>(), cont);
        observer.finishEnumerating(std::nullopt);
        observer.finishEnumeratingWithError(
            std::make_exception_ptr(std::runtime_error("too late")));
      },
      "The page was resumed a second time");
}

}  // namespace
}  // namespace vx
