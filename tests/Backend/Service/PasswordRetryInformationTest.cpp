/*
 * Tests how long a refused password is held back for a domain, against a clock that moves only
 * when a test changes `now`. A test records a try or creates an entry, advances the clock and asks
 * `retryDelay` for the remaining nanoseconds. The second value of that answer is the generation
 * that the entry's waiter had at the try, and the last test compares it with the waiter's current
 * generation.
 */
#include <gtest/gtest.h>

#include "Backend/Service/PasswordRetryInformation.h"

namespace vx {
namespace {

constexpr std::uint64_t second = 1'000'000'000ULL;
constexpr std::uint64_t start = 5000 * second;

class PasswordRetryInformationTest : public ::testing::Test {
 protected:
  std::uint64_t now = start;
  // The lambda reads `now` through `this` at each call, so advancing the member is enough to move
  // the throttle's time.
  PasswordRetryInformation throttle{[this] {
    return now;
  }};
};

struct DelayCase {
  const char* name;
  std::string askedPassword;
  std::uint64_t secondsAfterTry;
  std::uint64_t expectedRemaining;
};

class PasswordRetryDelayTest : public PasswordRetryInformationTest,
                               public ::testing::WithParamInterface<DelayCase> {};

TEST_P(PasswordRetryDelayTest, RefusedPasswordIsHeldBackFor180Seconds) {
  const DelayCase& c = GetParam();
  throttle.recordTry("a", "refused");
  // With 179 s gone, 180 - 179 = 1 s remains; at 180 s the unsigned result must be 0 and not wrap.
  now += c.secondsAfterTry * second;
  auto [remaining, generation] = throttle.retryDelay("a", c.askedPassword);
  EXPECT_EQ(remaining, c.expectedRemaining);
  EXPECT_EQ(generation, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, PasswordRetryDelayTest,
    ::testing::Values(DelayCase{"RightAfterTheTry", "refused", 0, 180 * second},
                      DelayCase{"LaterWithinTheInterval", "refused", 179, 1 * second},
                      DelayCase{"AtTheEndOfTheInterval", "refused", 180, 0},
                      DelayCase{"AnotherPassword", "new", 0, 0},
                      DelayCase{"ComparedExactly", "Refused", 10, 0}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

TEST_F(PasswordRetryInformationTest, UnknownDomainMayTryAndGetsNoEntry) {
  EXPECT_EQ(throttle.retryDelay("a", "x"), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
  // A new entry would hold the empty password and throttle it.
  EXPECT_EQ(throttle.retryDelay("a", ""), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
}

TEST_F(PasswordRetryInformationTest, NewEntryThrottlesTheEmptyPasswordFromItsCreation) {
  // Asking for the waiter creates the entry, and its creation time counts as the try: 180 - 30
  // leaves 150 s.
  throttle.waiter("a");
  now += 30 * second;
  EXPECT_EQ(throttle.retryDelay("a", ""), std::make_pair(150 * second, std::uint64_t{0}));
}

TEST_F(PasswordRetryInformationTest, SavedPasswordMovesTheGenerationPastTheRecordedTry) {
  auto waiter = throttle.waiter("a");
  // Moves the generation off 0 first, so the recorded value cannot be mistaken for a default.
  waiter->notifyAll();
  throttle.recordTry("a", "refused");
  auto [remaining, lastTryGen] = throttle.retryDelay("a", "refused");
  ASSERT_NE(remaining, 0u);
  EXPECT_EQ(lastTryGen, waiter->generation());

  throttle.waiter("a")->notifyAll();
  EXPECT_NE(throttle.waiter("a")->generation(), lastTryGen) << "the login may try again";
  EXPECT_EQ(throttle.waiter("a"), waiter) << "the entry keeps its waiter";
}

}  // namespace
}  // namespace vx
