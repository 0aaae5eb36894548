#pragma once

#include <string>
#include <string_view>

namespace vx::platform {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

// Appends the UTF-8 bytes of a code point.
void appendUtf8(char32_t code, std::string& to);

}  // namespace vx::platform
