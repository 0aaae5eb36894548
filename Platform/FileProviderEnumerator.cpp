#include "Platform/FileProviderEnumerator.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <charconv>
#include <exception>

#include "Platform/FileProviderError.h"
#include "Platform/FileProviderThreads.h"

namespace vx::platform {

namespace {

constexpr std::string_view laterPagePrefix = "page:";

}  // namespace

FileProviderEnumerator::FileProviderEnumerator(std::shared_ptr<FileProviderScripts> scripts,
                                               std::string identifier,
                                               FileProviderEnumerationKind kind)
    : scripts_(std::move(scripts)),
      identifier_(std::move(identifier)),
      kind_(kind),
      thread_(boost::asio::make_strand(fileProviderThreads())) {}

void FileProviderEnumerator::enumerateItems(
    std::shared_ptr<FileProviderEnumerationObserver> observer, FileProviderPage page) {
  scripts_->countPageRequest(identifier_, kind_);
  boost::asio::post(thread_, [scripts = scripts_, identifier = identifier_, kind = kind_,
                              observer = std::move(observer), page = std::move(page)] {
    answer(*scripts, identifier, kind, *observer, page);
  });
}

void FileProviderEnumerator::answer(const FileProviderScripts& scripts,
                                    const std::string& identifier, FileProviderEnumerationKind kind,
                                    FileProviderEnumerationObserver& observer,
                                    const FileProviderPage& page) {
  const auto index = pageIndex(page);
  if (!index) {
    observer.finishEnumeratingWithError(std::make_exception_ptr(
        FileProviderError(FileProviderError::pageExpired, "The page is no longer valid")));
    return;
  }
  const auto script = scripts.enumeration(identifier, kind);
  if (script.failingPage == *index) {
    observer.finishEnumeratingWithError(std::make_exception_ptr(script.failure));
    return;
  }
  const std::size_t pageSize = std::max<std::size_t>(script.pageSize, 1);
  const std::size_t begin = std::min(*index * pageSize, script.items.size());
  const std::size_t end = std::min(begin + pageSize, script.items.size());
  for (std::size_t first = begin; first < end; first += itemsPerDelivery) {
    const auto last =
        script.items.begin() + static_cast<std::ptrdiff_t>(std::min(first + itemsPerDelivery, end));
    observer.didEnumerateItems(
        FileProviderItems(script.items.begin() + static_cast<std::ptrdiff_t>(first), last));
  }
  if (end < script.items.size()) {
    observer.finishEnumerating(pageAt(*index + 1));
  } else {
    observer.finishEnumerating(std::nullopt);
  }
}

std::optional<std::size_t> FileProviderEnumerator::pageIndex(const FileProviderPage& page) {
  if (page == FileProviderPage::initialPageSortedByName()) return 0;
  if (!page.data.starts_with(laterPagePrefix)) return std::nullopt;
  std::size_t index = 0;
  const char* first = page.data.data() + laterPagePrefix.size();
  const char* last = page.data.data() + page.data.size();
  const auto [end, error] = std::from_chars(first, last, index);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return index;
}

FileProviderPage FileProviderEnumerator::pageAt(std::size_t index) {
  return FileProviderPage{std::string(laterPagePrefix) + std::to_string(index)};
}

}  // namespace vx::platform
