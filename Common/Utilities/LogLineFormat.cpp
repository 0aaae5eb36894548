/*
 * Builds the text of one log line and the date text used for day-named files, both in local time.
 * Each function first floors the time to a whole second, then has localtime_r split it into
 * calendar fields. The formatter derives the milliseconds from what the floor cut off, so the two
 * steps belong together.
 */
#include "Common/Utilities/LogLineFormat.h"

#include <fmt/format.h>

#include <ctime>

namespace vx {

namespace {

std::tm localTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// to_time_t truncates toward zero on some libraries; the floor keeps times
// before the epoch on the right second.
std::chrono::system_clock::time_point wholeSecond(std::chrono::system_clock::time_point time) {
  return std::chrono::floor<std::chrono::seconds>(time);
}

// Works on the magnitude, since dividing a negative offset would put minus signs inside the
// digits: -12600 gives "-03:30".
std::string zoneOffsetText(long offsetSeconds) {
  const char sign = offsetSeconds < 0 ? '-' : '+';
  const long magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  return fmt::format("{}{:02}:{:02}", sign, magnitude / 3600, (magnitude % 3600) / 60);
}

std::string_view callSiteFileName(std::string_view filePath) {
  const auto slash = filePath.find_last_of('/');
  const auto name = slash == std::string_view::npos ? filePath : filePath.substr(slash + 1);
  return name.empty() ? std::string_view("redacted") : name;
}

}  // namespace

std::string formatLogLine(std::chrono::system_clock::time_point time, LogLevel level,
                          std::uint64_t threadId, std::string_view filePath, int line,
                          std::string_view message) {
  const auto second = wholeSecond(time);
  const std::tm local = localTime(second);
  // Measured from the floored second, so it stays within 0 to 999 even before the epoch: -1.25 s
  // floors to -2 s and leaves 750.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time - second).count();
  std::string text =
      fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03} {} | {:<7.7} | {:08X} | {}:{} - {}",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, millis, zoneOffsetText(local.tm_gmtoff),
                  logLevelName(level), threadId, callSiteFileName(filePath), line, message);
  // A message that brings its own line feed gets no second one.
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  return text;
}

std::string localDateText(std::chrono::system_clock::time_point time, int dayOffset) {
  std::tm local = localTime(wholeSecond(time));
  // Noon keeps the day arithmetic clear of daylight-saving jumps.
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  // The day may leave the month's range here; mktime carries it over, so 1 March with offset -1
  // becomes day 0, the last of February.
  local.tm_mday += dayOffset;
  local.tm_isdst = -1;
  const std::time_t normalised = std::mktime(&local);
  std::tm day{};
  localtime_r(&normalised, &day);
  return fmt::format("{:04}-{:02}-{:02}", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
}

}  // namespace vx
