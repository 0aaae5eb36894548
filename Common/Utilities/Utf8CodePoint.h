#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// One code point of a UTF-8 text and the bytes it takes.
struct Utf8CodePoint {
  char32_t value = 0;
  std::size_t length = 0;

  // The code point that starts at `offset`, when its bytes are well-formed
  // UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
  static std::optional<Utf8CodePoint> at(std::string_view text, std::size_t offset);
  // Appends the code point's UTF-8 bytes.
  static void append(char32_t value, std::string& to);
  // The nearest offset at or before `offset` (at most the text's length) where
  // no character is split: where a text cut there keeps whole characters.
  static std::size_t boundaryAtOrBefore(std::string_view text, std::size_t offset);
};

}  // namespace vx
