/*
 * Turns a configuration value into text by testing the variant's alternatives in turn.
 */
#include "Common/Utilities/ConfigValue.h"

namespace vx {

std::string configValueDescription(const ConfigValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  // With text and integer ruled out, only the third alternative is left.
  return std::get<OtherConfigValue>(value).description;
}

}  // namespace vx
