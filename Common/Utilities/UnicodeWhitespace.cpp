#include "Common/Utilities/UnicodeWhitespace.h"

#include <optional>

#include "Common/Utilities/Utf8CodePoint.h"

namespace vx {
namespace {

// The code point that ends at `end`, when well-formed.
std::optional<Utf8CodePoint> codePointBefore(std::string_view text, std::size_t end) {
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const auto byte = static_cast<std::uint8_t>(text[end - length]);
    if ((byte & 0xC0) == 0x80) continue;
    auto point = Utf8CodePoint::at(text, end - length);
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
    auto point = Utf8CodePoint::at(text, begin);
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
    auto point = Utf8CodePoint::at(text, offset);
    std::size_t length = point ? point->length : 1;
    if (!point || !isWhitespaceOrNewline(point->value)) kept.append(text.substr(offset, length));
    offset += length;
  }
  return kept;
}

}  // namespace vx
