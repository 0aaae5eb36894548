#pragma once

#include <string>

namespace vx {

// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(const std::string& text);

}  // namespace vx
