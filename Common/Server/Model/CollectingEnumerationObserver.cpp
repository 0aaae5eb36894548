/*
 * Bridges the callback style of an enumerator to a coroutine. collectPage creates an observer
 * around a continuation, hands it to the enumerator and waits; item calls append to the shared
 * list, and a finish call resumes the waiting coroutine with the next page or the error.
 */
#include "Common/Server/Model/CollectingEnumerationObserver.h"

#include <utility>

namespace vx {

CollectingEnumerationObserver::CollectingEnumerationObserver(
    std::shared_ptr<CollectingEnumerationList> itemList, std::shared_ptr<PageContinuation> cont)
    : itemList_(std::move(itemList)), cont_(std::move(cont)) {}

void CollectingEnumerationObserver::didEnumerateItems(platform::FileProviderItems items) {
  auto& collected = itemList_->items;
  // Appends, since a page may deliver its items in several calls and earlier pages share the list.
  collected.insert(collected.end(), std::make_move_iterator(items.begin()),
                   std::make_move_iterator(items.end()));
}

void CollectingEnumerationObserver::finishEnumerating(
    std::optional<platform::FileProviderPage> upTo) {
  cont_->resume(std::move(upTo));
}

void CollectingEnumerationObserver::finishEnumeratingWithError(std::exception_ptr error) {
  cont_->resume(std::move(error));
}

boost::asio::awaitable<std::optional<platform::FileProviderPage>>
CollectingEnumerationObserver::collectPage(
    std::shared_ptr<platform::FileProviderEnumerator> enumerator, platform::FileProviderPage page,
    std::shared_ptr<CollectingEnumerationList> itemList) {
  // Moves the page out of its own capture, hence mutable, and so must run only once. The captured
  // pointers keep the enumerator and list alive until then.
  auto start = [enumerator, page = std::move(page),
                itemList](std::shared_ptr<PageContinuation> cont) mutable {
    auto observer = std::make_shared<CollectingEnumerationObserver>(itemList, std::move(cont));
    enumerator->enumerateItems(std::move(observer), std::move(page));
  };
  auto next = awaitContinuation<std::optional<platform::FileProviderPage>>(
      std::move(start), "The enumeration page continuation");
  co_return co_await std::move(next);
}

}  // namespace vx
