#pragma once

#include <chrono>
#include <string>

namespace vx {

// Dates the backend writes for the server: UTC wall-clock time as
// "yyyy-MM-dd HH:mm:ss", with the calendar year (never the week-based year,
// which differs around the turn of a year).
class ServerDateFormatter {
 public:
  std::string string(std::chrono::system_clock::time_point date) const;
};

// The one formatter of the process.
const ServerDateFormatter& serverDateFormatter();

}  // namespace vx
