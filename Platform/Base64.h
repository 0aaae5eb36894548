#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// Standard base64 (RFC 4648 alphabet, with padding, no line breaks).
class Base64 {
 public:
  static std::string encode(std::span<const std::uint8_t> bytes);
  // None unless the text is canonical base64: length a multiple of 4, only
  // alphabet characters, padding only at the end. No character is ignored.
  static std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
  // base64url (RFC 4648 section 5): "-" and "_" in place of "+" and "/", the
  // trailing "=" fill optional (missing fill is added); otherwise as decode().
  static std::optional<std::vector<std::uint8_t>> decodeURLSafe(std::string_view text);
};

}  // namespace vx::platform
