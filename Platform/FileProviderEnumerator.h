#pragma once

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Platform/FileProviderEnumerationObserver.h"
#include "Platform/FileProviderPage.h"
#include "Platform/FileProviderScripts.h"

namespace vx::platform {

// One of a domain's item enumerations. Pages start at
// FileProviderPage::initialPageSortedByName(); each page is answered on the
// enumerator's own File Provider thread with deliveries of the page's items
// and then one finish, with the next page, none after the last, or the
// scripted error. The items are read from the scripts at every page request.
class FileProviderEnumerator {
 public:
  // Items handed to the observer per delivery; a page takes several.
  static constexpr std::size_t itemsPerDelivery = 25;

  FileProviderEnumerator(std::shared_ptr<FileProviderScripts> scripts, std::string identifier,
                         FileProviderEnumerationKind kind);

  void enumerateItems(std::shared_ptr<FileProviderEnumerationObserver> observer,
                      FileProviderPage page);

 private:
  // Runs on the enumerator's thread with what it copied, so an enumerator
  // released meanwhile is not touched.
  static void answer(const FileProviderScripts& scripts, const std::string& identifier,
                     FileProviderEnumerationKind kind, FileProviderEnumerationObserver& observer,
                     const FileProviderPage& page);
  static std::optional<std::size_t> pageIndex(const FileProviderPage& page);
  static FileProviderPage pageAt(std::size_t index);

  std::shared_ptr<FileProviderScripts> scripts_;
  std::string identifier_;
  FileProviderEnumerationKind kind_;
  boost::asio::strand<boost::asio::thread_pool::executor_type> thread_;
};

}  // namespace vx::platform
