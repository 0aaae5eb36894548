#pragma once

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

namespace vx {

// Dates that the update feed and the result file carry as JSON numbers of
// seconds (fractions allowed) since an origin of their own.
inline constexpr std::chrono::sys_seconds unixEpoch{std::chrono::seconds(0)};
// 2001-01-01 00:00:00 UTC, the origin of the update result file.
inline constexpr std::chrono::sys_seconds referenceDate2001{std::chrono::seconds(978307200)};

// A date of the feed's claims. The clock's own nanoseconds end in 2262, but a
// token may carry an expiry far beyond, such as the last second of year 9999,
// and is read all the same; microseconds reach some 292,000 years from 1970.
using ClaimDate = std::chrono::sys_time<std::chrono::microseconds>;

// None for a number that is no date a `Date` can hold: not finite, or beyond
// its range (about 292 years from 1970 for the clock's own time points).
template <class Date = std::chrono::system_clock::time_point>
std::optional<Date> dateFromSeconds(double seconds, std::chrono::sys_seconds origin) {
  using Duration = typename Date::duration;
  const double sinceEpoch = seconds + static_cast<double>(origin.time_since_epoch().count());
  const double limit =
      std::chrono::duration<double>(Duration::max()).count() * 0.999;  // rounding margin
  if (!std::isfinite(sinceEpoch) || std::fabs(sinceEpoch) > limit) return std::nullopt;
  return Date(std::chrono::round<Duration>(std::chrono::duration<double>(sinceEpoch)));
}

double secondsOfDate(std::chrono::system_clock::time_point date, std::chrono::sys_seconds origin);

// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
std::string iso8601Text(ClaimDate date);

}  // namespace vx
