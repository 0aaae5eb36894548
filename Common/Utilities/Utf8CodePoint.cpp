#include "Common/Utilities/Utf8CodePoint.h"

#include <cstdint>

#include "Platform/Utf8.h"

namespace vx {

std::optional<Utf8CodePoint> Utf8CodePoint::at(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<std::uint8_t>(text[offset]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    return Utf8CodePoint{lead, 1};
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
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < smallest[length] || value > 0x10FFFF || surrogate) return std::nullopt;
  return Utf8CodePoint{value, length};
}

std::size_t Utf8CodePoint::boundaryAtOrBefore(std::string_view text, std::size_t offset) {
  std::size_t end = offset < text.size() ? offset : text.size();
  while (end > 0 && end < text.size() && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return end;
}

void Utf8CodePoint::append(char32_t value, std::string& to) {
  platform::appendUtf8(value, to);
}

}  // namespace vx
