#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace vx {

// The outcome of the last installation, as the ES client leaves it in the
// update result file: one JSON object with the three keys below, all required.
struct AutoupdateResult {
  bool success = false;
  // Why it failed; any text on success, but present and a string.
  std::string failureMsg;
  // When the installation finished; in the file, seconds since
  // 2001-01-01 00:00:00 UTC (not 1970), fractions allowed.
  std::chrono::system_clock::time_point updateTime;

  // Decodes strictly (JsonFieldError); other keys are ignored.
  static AutoupdateResult fromJson(const nlohmann::json& object);
  // The JSON text with the same three keys.
  std::string jsonText() const;

  bool operator==(const AutoupdateResult&) const = default;
};

}  // namespace vx
