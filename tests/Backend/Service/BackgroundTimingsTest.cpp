#include <gtest/gtest.h>

#include "Backend/Service/BackgroundTimings.h"

namespace vx {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(BackgroundTimingsTest, DefaultsAndTheFourWaitsOfTheOverride) {
  const BackgroundTimings defaults;
  EXPECT_EQ(defaults.webSocketSilence, seconds(180));
  EXPECT_EQ(defaults.webSocketPingWait, seconds(60));
  EXPECT_EQ(defaults.rmcPollInterval, seconds(300));
  EXPECT_EQ(defaults.startupStatusRetry, seconds(10));

  const auto parsed = BackgroundTimings::fromText("1,2,0.5,0");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->webSocketSilence, seconds(1));
  EXPECT_EQ(parsed->webSocketPingWait, seconds(2));
  EXPECT_EQ(parsed->rmcPollInterval, milliseconds(500));
  EXPECT_EQ(parsed->startupStatusRetry, seconds(0));

  for (const char* refused : {"", "1,2,3", "1,2,3,4,5", "1,2,,4", "1,2,-3,4", "1,2,3,x", "1,2,3,4 ",
                              "1,2,3,1e7", "nan,1,2,3"}) {
    EXPECT_FALSE(BackgroundTimings::fromText(refused)) << refused;
  }
  EXPECT_EQ(secondsText(seconds(10)), "10s");
  EXPECT_EQ(secondsText(milliseconds(50)), "0.05s");
}

}  // namespace
}  // namespace vx
