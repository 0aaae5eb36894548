#pragma once

#include <string>

namespace vx::platform {

// An opaque position in an enumeration, as the enumerator hands it out.
struct FileProviderPage {
  std::string data;

  // The first page of an enumeration in the order of the items' names.
  static const FileProviderPage& initialPageSortedByName() {
    static const FileProviderPage page{"NSFileProviderInitialPageSortedByName"};
    return page;
  }

  bool operator==(const FileProviderPage&) const = default;
};

}  // namespace vx::platform
