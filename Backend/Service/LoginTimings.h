#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>

namespace vx {

// Every wait of the login road, with the values the service runs with. Only
// tests change them, before the login they time.
struct LoginTimings {
  // One timed step of a wait for the user's answer, and how long the wait goes on.
  std::uint64_t userAnswerWaitStepMs = 10'000;
  std::chrono::nanoseconds userAnswerWaitLimit = std::chrono::seconds(300);
  // The single-sign-on cookie wait: how often COOKIES is read, and for how long.
  std::chrono::nanoseconds ssoCookiePollInterval = std::chrono::seconds(1);
  std::uint64_t ssoCookieWaitSeconds = 120;
  // The clock of the password-retry throttle (monotonic uptime, nanoseconds).
  std::function<std::uint64_t()> throttleClock;
  // Sleeps a connector's back-off before a retry; none sleeps the real delay.
  std::function<boost::asio::awaitable<void>(std::uint64_t nanoseconds)> connectorBackOff;

  static LoginTimings defaults();
};

// The process-wide table.
LoginTimings& loginTimings();

}  // namespace vx
