/*
 * Renders a time point as UTC text, through one shared formatter that holds no state.
 */
#include "Common/Server/ServerDateFormatter.h"

#include <ctime>

namespace vx {

std::string ServerDateFormatter::string(std::chrono::system_clock::time_point date) const {
  std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  // gmtime_r fills this local struct, so concurrent calls share no buffer.
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &utc);
  return buffer;
}

const ServerDateFormatter& serverDateFormatter() {
  static const ServerDateFormatter formatter;
  return formatter;
}

}  // namespace vx
