#pragma once

#include "Platform/FileProviderItem.h"

namespace vx {

// The items of all pages of one enumeration, in delivery order. Unlocked: the
// framework delivers one page's items one call after another, and the caller
// reads the list only while no page request is outstanding.
class CollectingEnumerationList {
 public:
  platform::FileProviderItems items;
};

}  // namespace vx
