#pragma once

#include <exception>
#include <optional>

#include "Platform/FileProviderItem.h"
#include "Platform/FileProviderPage.h"

namespace vx::platform {

// Receives one page of an enumeration: any number of item deliveries, then
// exactly one of the two finishes. The framework calls it on its own threads,
// one call after another.
class FileProviderEnumerationObserver {
 public:
  virtual ~FileProviderEnumerationObserver() = default;

  virtual void didEnumerateItems(FileProviderItems items) = 0;
  // The page is complete; `upTo` is the next page, none at the end.
  virtual void finishEnumerating(std::optional<FileProviderPage> upTo) = 0;
  virtual void finishEnumeratingWithError(std::exception_ptr error) = 0;
};

}  // namespace vx::platform
