#pragma once

#include <cstdint>
#include <string>

namespace vx::platform {

// One stored setting of one domain; at most one row per domain and key.
struct DbSetting {
  std::int64_t rowId = 0;
  std::int64_t domainRowId = 0;
  // The raw value of the setting key, never its position in the enumeration.
  std::int32_t key = 0;
  // The value as text; for an encrypted row the base64 text of the sealed value.
  std::string value;
  std::int16_t encrypted = 0;
  std::int16_t override = 0;
  std::int16_t fromDefault = 0;
  std::int16_t fromRmc = 0;
};

}  // namespace vx::platform
