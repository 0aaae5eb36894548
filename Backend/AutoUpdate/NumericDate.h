#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vx {

// Dates that the update feed and the result file carry as JSON numbers of
// seconds (fractions allowed) since an origin of their own.
inline constexpr std::chrono::sys_seconds unixEpoch{std::chrono::seconds(0)};
// 2001-01-01 00:00:00 UTC, the origin of the update result file.
inline constexpr std::chrono::sys_seconds referenceDate2001{std::chrono::seconds(978307200)};

// None for a number that is no date the clock can hold (not finite, or more
// than about 292 years away from 1970).
std::optional<std::chrono::system_clock::time_point> dateFromSeconds(
    double seconds, std::chrono::sys_seconds origin);
double secondsOfDate(std::chrono::system_clock::time_point date, std::chrono::sys_seconds origin);

// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
std::string iso8601Text(std::chrono::system_clock::time_point date);

}  // namespace vx
