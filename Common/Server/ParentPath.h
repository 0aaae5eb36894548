#pragma once

#include <string>

namespace vx {

// The parent folder of a path: "/a" for "/a/b", "a" for "a/b", and the empty
// text for "/a", "a", "/" and "".
std::string parentPath(const std::string& path);

}  // namespace vx
