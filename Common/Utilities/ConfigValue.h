#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace vx {

// A property-list value that is neither text nor a number: only its
// description is kept, for the log.
struct OtherConfigValue {
  std::string description;

  bool operator==(const OtherConfigValue&) const = default;
};

// The value a managed configuration gives one key: text, an integer (a
// property-list boolean counts as 1 or 0, a whole real as its integer), or
// another property-list value.
using ConfigValue = std::variant<std::string, std::int64_t, OtherConfigValue>;

// The text, the integer in decimal, or the other value's description.
std::string configValueDescription(const ConfigValue& value);

}  // namespace vx
