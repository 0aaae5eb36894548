#pragma once

#include <cstdint>
#include <string>

namespace vx::platform {

// One recorded file conflict of one domain.
struct DbConflict {
  std::int64_t rowId = 0;
  std::int64_t domainRowId = 0;
  std::string filePath;
  std::string originalPath;
  // Seconds since 1970 at which the conflict was recorded.
  double timestamp = 0;
};

}  // namespace vx::platform
