#include "Backend/AutoUpdate/NumericDate.h"

#include <cmath>
#include <ctime>

namespace vx {

std::optional<std::chrono::system_clock::time_point> dateFromSeconds(
    double seconds, std::chrono::sys_seconds origin) {
  using Clock = std::chrono::system_clock;
  const double sinceEpoch = seconds + static_cast<double>(origin.time_since_epoch().count());
  const double limit =
      std::chrono::duration<double>(Clock::duration::max()).count() * 0.999;  // rounding margin
  if (!std::isfinite(sinceEpoch) || std::fabs(sinceEpoch) > limit) return std::nullopt;
  return Clock::time_point(
      std::chrono::round<Clock::duration>(std::chrono::duration<double>(sinceEpoch)));
}

double secondsOfDate(std::chrono::system_clock::time_point date, std::chrono::sys_seconds origin) {
  return std::chrono::duration<double>(date - origin).count();
}

std::string iso8601Text(std::chrono::system_clock::time_point date) {
  std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[48];
  std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

}  // namespace vx
