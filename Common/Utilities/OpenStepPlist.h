#pragma once

#include <plist/plist.h>

#include <string_view>

namespace vx {

// A property list written in the old-style (OpenStep) text format, or a
// strings table, as libplist nodes: see platform::readOpenStepText for what
// is read. The result belongs to the caller (plist_free); null when the text
// is no such list.
plist_t openStepPlistFromText(std::string_view text);

}  // namespace vx
