#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx::targetencoding {

// How the endpoint table writes values: flags as "1"/"0" or "true"/"false",
// integers in decimal.
inline std::string oneZero(bool flag) {
  return flag ? "1" : "0";
}
inline std::string trueFalse(bool flag) {
  return flag ? "true" : "false";
}

inline std::optional<std::string> oneZero(const std::optional<bool>& flag) {
  if (!flag) return std::nullopt;
  return oneZero(*flag);
}

inline std::optional<std::string> decimal(const std::optional<std::int64_t>& number) {
  if (!number) return std::nullopt;
  return std::to_string(*number);
}

}  // namespace vx::targetencoding
