#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <future>
#include <limits>
#include <stdexcept>

#include "Common/Utilities/CallTimeTracker.h"
#include "Platform/Executors.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

using Values = std::map<Setting::SettingKey, std::string>;

template <class T>
T runTask(boost::asio::awaitable<T> task) {
  return boost::asio::co_spawn(platform::poolExecutor(), std::move(task), boost::asio::use_future)
      .get();
}

// Settings held in memory in place of the domain's stored settings.
class FakeSettings {
 public:
  explicit FakeSettings(Values values, bool failRead = false) {
    state_->values = std::move(values);
    state_->failRead = failRead;
  }
  ~FakeSettings() { CallTimeTracker::setSettingsAccess({}); }

  void install() const {
    auto state = state_;
    CallTimeTracker::setSettingsAccess(
        {[state](std::string) -> boost::asio::awaitable<Values> {
           if (state->failRead) {
             throw std::runtime_error("store unavailable");
           }
           co_return state->values;
         },
         [state](std::string domainId,
                 std::vector<Setting> settings) -> boost::asio::awaitable<void> {
           state->saved.set_value({std::move(domainId), std::move(settings)});
           co_return;
         }});
  }
  std::pair<std::string, std::vector<Setting>> nextSave() {
    return state_->saved.get_future().get();
  }

 private:
  struct State {
    Values values;
    bool failRead = false;
    std::promise<std::pair<std::string, std::vector<Setting>>> saved;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(CallTimeTrackerTest, FoldsCallTimesAndReportsOnlyMovesBeyondTenMilliseconds) {
  const struct {
    std::uint64_t callTime;
    double average;
    double variance;
    bool significant;
  } cases[] = {
      {500'000'000, 500'000'000, 2.25e17, false},
      {700'000'000, 520'000'000, 0.1 * 4e16 + 0.9 * 2.5e17, true},
      {600'000'000, 510'000'000, 0.1 * 1e16 + 0.9 * 2.5e17, false},  // exactly 10 ms
      {400'000'000, 490'000'000, 0.1 * 1e16 + 0.9 * 2.5e17, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callTime);
    testing::LogLinesCapture log;
    CallTimeTracker tracker("domain");
    EXPECT_EQ(tracker.addTrackedTime(c.callTime), c.significant);
    const auto values = tracker.values();
    EXPECT_DOUBLE_EQ(values.callTimeAvgNanoseconds, c.average);
    EXPECT_DOUBLE_EQ(values.callTimeStddev, c.variance);
    EXPECT_DOUBLE_EQ(values.lastCallTimeAvgNanoseconds, c.significant ? c.average : 500'000'000);
    EXPECT_EQ(log.count("Server latency changed significantly to avg 520 ms stddev "),
              c.significant ? 1u : 0u);
  }
}

// A reset may set any double, infinity and NaN included; a move that is no
// number is not beyond ten milliseconds, so it is neither logged nor stored.
TEST(CallTimeTrackerTest, AnAverageWithoutANumberedMoveIsNotReported) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    CallTimeTracker::Values values;
    std::vector<bool> reported;
  } cases[] = {
      {"no number", {nan, nan, 2.5e17}, {false, false, false}},
      {"infinite", {inf, inf, 2.5e17}, {false, false, false}},
      {"no number since the last report", {500'000'000, nan, 2.5e17}, {false, false}},
      {"infinite since the last report", {500'000'000, inf, 2.5e17}, {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogLinesCapture log;
    CallTimeTracker tracker("domain");
    tracker.setValues(c.values);
    std::vector<bool> reported;
    for (std::size_t i = 0; i < c.reported.size(); ++i) {
      reported.push_back(tracker.addTrackedTime(500'000'000));
    }
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(log.count("Server latency changed significantly"),
              static_cast<std::size_t>(std::count(reported.begin(), reported.end(), true)));
  }
}

TEST(CallTimeTrackerTest, VarianceIsCappedBelowTwoToTheSixtyFour) {
  CallTimeTracker tracker("domain");
  tracker.addTrackedTime(UINT64_MAX);
  EXPECT_EQ(tracker.values().callTimeStddev, 16602069666338596864.0);
  EXPECT_EQ(CallTimeTracker::settingText(tracker.values().callTimeStddev), "16602069666338596864");
}

TEST(CallTimeTrackerTest, SettingTextIsAnUnsignedWholeNumber) {
  const std::pair<double, const char*> cases[] = {
      {612345678.9, "612345678"}, {-5, "0"}, {0, "0"}, {1e30, "18446744073709551615"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(CallTimeTracker::settingText(value), text) << value;
  }
}

TEST(CallTimeTrackerTest, LoadsStoredValues) {
  FakeSettings settings({{Setting::SERVER_LATENCY_NANOSECONDS, "612345678"},
                         {Setting::SERVER_LATENCY_STDDEV, "98765432109876"}});
  settings.install();
  CallTimeTracker tracker("domain");
  runTask(tracker.initSetFromSettings());
  const auto values = tracker.values();
  EXPECT_EQ(values.callTimeAvgNanoseconds, 612345678.0);
  EXPECT_EQ(values.lastCallTimeAvgNanoseconds, 612345678.0);
  EXPECT_EQ(values.callTimeStddev, 98765432109876.0);
}

TEST(CallTimeTrackerTest, UnusableSettingsKeepTheInitialValuesWithAWarning) {
  const struct {
    const char* what;
    Values values;
    bool failRead;
  } cases[] = {
      {"average not a number",
       {{Setting::SERVER_LATENCY_NANOSECONDS, "fast"}, {Setting::SERVER_LATENCY_STDDEV, "5"}},
       false},
      {"average with trailing text", {{Setting::SERVER_LATENCY_NANOSECONDS, "5 ms"}}, false},
      {"read failure", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LogLinesCapture log;
    FakeSettings settings(c.values, c.failRead);
    settings.install();
    CallTimeTracker tracker("domain");
    runTask(tracker.initSetFromSettings());
    const auto values = tracker.values();
    EXPECT_EQ(values.callTimeAvgNanoseconds, CallTimeTracker::initialAverageNanoseconds);
    EXPECT_EQ(values.callTimeStddev, CallTimeTracker::initialVariance);
    EXPECT_EQ(log.count("Error getting settings for initial call time: "), 1u);
  }
}

TEST(CallTimeTrackerTest, StoresAverageAndVarianceAsPlainSettings) {
  FakeSettings settings({});
  settings.install();
  CallTimeTracker tracker("domain-7");
  tracker.setValues({1, 612345678.75, 98765432109876.5});
  tracker.storeToSettings();
  const auto [domainId, saved] = settings.nextSave();
  EXPECT_EQ(domainId, "domain-7");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].key(), Setting::SERVER_LATENCY_NANOSECONDS);
  EXPECT_EQ(saved[0].value(), "612345678");
  EXPECT_EQ(saved[1].key(), Setting::SERVER_LATENCY_STDDEV);
  EXPECT_EQ(saved[1].value(), "98765432109876");
  for (const auto& setting : saved) {
    EXPECT_FALSE(setting.del() || setting.encrypted() || setting.overridden() ||
                 setting.fromdefault() || setting.fromrmc());
  }
}

TEST(CallTimeTrackerTest, OneTrackerPerDomainEvenForConcurrentFirstCalls) {
  FakeSettings settings({{Setting::SERVER_LATENCY_NANOSECONDS, "700000000"}});
  settings.install();
  auto first = boost::asio::co_spawn(platform::poolExecutor(), CallTimeTracker::tracker("shared"),
                                     boost::asio::use_future);
  auto second = boost::asio::co_spawn(platform::poolExecutor(), CallTimeTracker::tracker("shared"),
                                      boost::asio::use_future);
  const auto a = first.get();
  EXPECT_EQ(a, second.get());
  EXPECT_EQ(a->values().callTimeAvgNanoseconds, 700'000'000.0);
  EXPECT_EQ(runTask(CallTimeTracker::tracker("shared")), a);
  EXPECT_NE(runTask(CallTimeTracker::tracker("other")), a);
}

}  // namespace
}  // namespace vx
