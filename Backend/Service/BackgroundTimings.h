#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vx {

// The waits of the background work of the stored domains, with the values the
// backend runs with. Only tests change them: in-process tests through
// backgroundTimings(), a backend child through "CORVEXA_BACKGROUND_WAITS"
// ("silence,pong,poll,statusRetry" in seconds, fractions allowed).
struct BackgroundTimings {
  // How long a WebSocket channel may stay silent before it is pinged.
  std::chrono::nanoseconds webSocketSilence = std::chrono::seconds(180);
  // How long a pinged channel may stay silent before it is restarted.
  std::chrono::nanoseconds webSocketPingWait = std::chrono::seconds(60);
  // The sleep of a remote-management poller after each cycle.
  std::chrono::nanoseconds rmcPollInterval = std::chrono::seconds(300);
  // The pause between two server status attempts at start-up.
  std::chrono::nanoseconds startupStatusRetry = std::chrono::seconds(10);

  // The defaults, or the four waits of the text; none for a text that does
  // not name exactly four waits of 0 to 10^6 seconds.
  static std::optional<BackgroundTimings> fromText(const std::string& text);
  // The defaults, replaced by "CORVEXA_BACKGROUND_WAITS" when it is set and valid.
  static BackgroundTimings process();
};

// The process-wide table.
BackgroundTimings& backgroundTimings();

// The seconds of a wait as the log lines print them ("10s", "0.05s").
std::string secondsText(std::chrono::nanoseconds wait);

}  // namespace vx
