#include "Common/Utilities/UnicodeWhitespace.h"

#include <cstdint>
#include <optional>

namespace vx {
namespace {

struct CodePoint {
  char32_t value;
  std::size_t length;
};

// The code point that starts at `offset`, when well-formed.
std::optional<CodePoint> codePointAt(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<std::uint8_t>(text[offset]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    return CodePoint{lead, 1};
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (offset + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[offset + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF) return std::nullopt;
  return CodePoint{value, length};
}

// The code point that ends at `end`, when well-formed.
std::optional<CodePoint> codePointBefore(std::string_view text, std::size_t end) {
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const auto byte = static_cast<std::uint8_t>(text[end - length]);
    if ((byte & 0xC0) == 0x80) continue;
    auto point = codePointAt(text, end - length);
    if (point && point->length == length) return point;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool isWhitespaceOrNewline(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trimmingWhitespaceAndNewlines(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto point = codePointAt(text, begin);
    if (!point || !isWhitespaceOrNewline(point->value)) break;
    begin += point->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    auto point = codePointBefore(text, end);
    if (!point || !isWhitespaceOrNewline(point->value)) break;
    end -= point->length;
  }
  return text.substr(begin, end - begin);
}

std::string removingWhitespaceAndNewlines(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    auto point = codePointAt(text, offset);
    std::size_t length = point ? point->length : 1;
    if (!point || !isWhitespaceOrNewline(point->value)) kept.append(text.substr(offset, length));
    offset += length;
  }
  return kept;
}

}  // namespace vx
