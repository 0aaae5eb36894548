#pragma once

#include <string>
#include <string_view>

namespace vx {

// The text with every letter in lower case, non-ASCII letters included
// ("Jürgen" gives "jürgen"); bytes that are no UTF-8 stay as they are.
std::string lowercased(std::string_view utf8);

}  // namespace vx
