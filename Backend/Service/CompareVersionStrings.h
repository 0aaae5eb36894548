#pragma once

#include <string_view>

namespace vx {

// -1, 0 or 1 as version `a` is lower than, equal to or higher than `b`. Each
// is split at "."; empty pieces and pieces that are no signed decimal number
// are dropped (they do not count as 0), and a missing piece counts as 0, so
// "23.261" equals "23.261.0" and "23.261.a", and "23.261rc" is "23".
int compareVersionStrings(std::string_view a, std::string_view b);

}  // namespace vx
