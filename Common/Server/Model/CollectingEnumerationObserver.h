#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>

#include "Common/Server/Model/CollectingEnumerationList.h"
#include "Common/Utilities/OneShotContinuation.h"
#include "Platform/FileProviderEnumerationObserver.h"
#include "Platform/FileProviderEnumerator.h"

namespace vx {

// Turns one page request of a File Provider enumeration into one awaited
// result: the page's items go into the list, and the waiting task receives
// the next page (none at the end) or the enumeration's error. One observer
// serves one page request.
class CollectingEnumerationObserver : public platform::FileProviderEnumerationObserver {
 public:
  using PageContinuation = OneShotContinuation<std::optional<platform::FileProviderPage>>;

  CollectingEnumerationObserver() = delete;
  CollectingEnumerationObserver(std::shared_ptr<CollectingEnumerationList> itemList,
                                std::shared_ptr<PageContinuation> cont);

  void didEnumerateItems(platform::FileProviderItems items) override;
  void finishEnumerating(std::optional<platform::FileProviderPage> upTo) override;
  void finishEnumeratingWithError(std::exception_ptr error) override;

  // One step of the collecting loop: asks the enumerator for `page` with a new
  // observer on `itemList` and returns the next page, none when the
  // enumeration is complete; the enumeration's error is thrown, and the items
  // collected so far stay in the list.
  static boost::asio::awaitable<std::optional<platform::FileProviderPage>> collectPage(
      std::shared_ptr<platform::FileProviderEnumerator> enumerator, platform::FileProviderPage page,
      std::shared_ptr<CollectingEnumerationList> itemList);

 private:
  const std::shared_ptr<CollectingEnumerationList> itemList_;
  const std::shared_ptr<PageContinuation> cont_;
};

}  // namespace vx
