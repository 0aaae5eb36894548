/*
 * Pins the exact text of a log line and of local dates. The fixture sets a fixed time zone for the
 * length of each test, so the expected strings hold on machines in other zones too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Common/Utilities/LogLineFormat.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

using std::chrono::system_clock;

// A fixed zone one hour east of UTC, without daylight saving.
class LogLineFormatTest : public ::testing::Test {
 protected:
  // 2024-03-05 13:07:09.123 UTC.
  static system_clock::time_point sampleTime() {
    return system_clock::from_time_t(1709644029) + std::chrono::milliseconds(123);
  }

 private:
  // POSIX counts zone offsets westward, so the minus sign here means one hour ahead of UTC, and
  // 13:07:09 prints as 14:07:09.
  vx::test::ScopedTimeZone zone_{"XXX-01:00"};
};

TEST_F(LogLineFormatTest, LineHasTheFieldsInOrderInLocalTime) {
  // The thread id is printed in hexadecimal and filled up to eight digits: 0x1A2F3 becomes
  // 0001A2F3. Only the last part of the path is kept.
  EXPECT_EQ(vx::formatLogLine(sampleTime(), vx::LogLevel::info, 0x1A2F3,
                              "/src/Backend/BackendMain.cpp", 119, "CorvexaQuorle Logger Enabled."),
            "2024-03-05 14:07:09.123 +01:00 | Info    | 0001A2F3 | BackendMain.cpp:119 - "
            "CorvexaQuorle Logger Enabled.\n");
}

TEST_F(LogLineFormatTest, LevelFieldIsPaddedToSeven) {
  struct Case {
    vx::LogLevel level;
    const char* field;
  };
  const Case cases[] = {
      {vx::LogLevel::verbose, "| Verbose |"}, {vx::LogLevel::debug, "| Debug   |"},
      {vx::LogLevel::info, "| Info    |"},    {vx::LogLevel::warning, "| Warning |"},
      {vx::LogLevel::error, "| Error   |"},
  };
  for (const auto& c : cases) {
    // The bars on both sides belong to the text searched for, so a missing or surplus blank fails:
    // "Info" needs three to reach seven.
    const auto line = vx::formatLogLine(sampleTime(), c.level, 1, "a.cpp", 1, "m");
    EXPECT_NE(line.find(c.field), std::string::npos) << line;
  }
}

TEST_F(LogLineFormatTest, EdgesOfTheFields) {
  struct Case {
    const char* name;
    std::uint64_t threadId;
    const char* path;
    const char* message;
    const char* expectedTail;
  };
  const Case cases[] = {
      {"message ending in a newline gets no second one", 1, "a.cpp", "done\n",
       "| 00000001 | a.cpp:7 - done\n"},
      {"thread id wider than eight digits is not cut", 0x123456789ABULL, "a.cpp", "m",
       "| 123456789AB | a.cpp:7 - m\n"},
      {"a path without components is redacted", 1, "", "m", "| 00000001 | redacted:7 - m\n"},
      {"a path ending in a slash is redacted", 1, "/src/", "m", "| 00000001 | redacted:7 - m\n"},
      {"a bare file name is kept", 1, "x.cpp", "m", "| 00000001 | x.cpp:7 - m\n"},
  };
  for (const auto& c : cases) {
    const auto line =
        vx::formatLogLine(sampleTime(), vx::LogLevel::info, c.threadId, c.path, 7, c.message);
    const std::string tail = c.expectedTail;
    // Guards the subtraction below, which would wrap around for a line shorter than the tail.
    ASSERT_GE(line.size(), tail.size()) << c.name;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << c.name << ": " << line;
  }
}

TEST_F(LogLineFormatTest, MillisecondsBeforeTheEpochStayOnTheirSecond) {
  // This is 750 ms before the epoch. Rounding toward zero would yield second 0 and a negative
  // remainder; rounding down yields 23:59:59 UTC plus 250 ms.
  const auto time = system_clock::from_time_t(-1) + std::chrono::milliseconds(250);
  // The time stamp with its zone takes the first 30 characters.
  EXPECT_EQ(vx::formatLogLine(time, vx::LogLevel::info, 1, "a.cpp", 1, "m").substr(0, 30),
            "1970-01-01 00:59:59.250 +01:00");
}

TEST_F(LogLineFormatTest, LocalDatesCountDaysAcrossMonthEnds) {
  const auto time = system_clock::from_time_t(1709251200);  // 2024-03-01 01:00 local
  EXPECT_EQ(vx::localDateText(time), "2024-03-01");
  // 2024 is a leap year, so the day before 1 March is the 29th, and four days before it the 26th.
  EXPECT_EQ(vx::localDateText(time, -1), "2024-02-29");
  EXPECT_EQ(vx::localDateText(time, -4), "2024-02-26");
}

}  // namespace
