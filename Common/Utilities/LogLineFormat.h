#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "Common/Utilities/Log.h"

namespace vx {

// One line of a log file: "yyyy-MM-dd HH:mm:ss.SSS xxx | Level   | 0001A2F3 | file:line - message",
// in the current time zone, ended by exactly one line feed.
std::string formatLogLine(std::chrono::system_clock::time_point time, LogLevel level,
                          std::uint64_t threadId, std::string_view filePath, int line,
                          std::string_view message);

// "yyyy-MM-dd" of `time` in the current time zone, `dayOffset` days later (negative: earlier).
std::string localDateText(std::chrono::system_clock::time_point time, int dayOffset = 0);

}  // namespace vx
