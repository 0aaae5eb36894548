/*
 * Converts time points to seconds from a chosen origin and to UTC text for the log.
 */
#include "Backend/AutoUpdate/NumericDate.h"

#include <ctime>

namespace vx {

double secondsOfDate(std::chrono::system_clock::time_point date, std::chrono::sys_seconds origin) {
  return std::chrono::duration<double>(date - origin).count();
}

std::string iso8601Text(ClaimDate date) {
  std::time_t seconds = static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[48];
  std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

}  // namespace vx
