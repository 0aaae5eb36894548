#include "Backend/Service/BackgroundTimings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "Common/Utilities/Log.h"

namespace vx {
namespace {

constexpr const char* kWaitsVariable = "CORVEXA_BACKGROUND_WAITS";

std::optional<std::chrono::nanoseconds> waitFrom(std::string_view text) {
  double seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) {
    return std::nullopt;
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

std::optional<BackgroundTimings> BackgroundTimings::fromText(const std::string& text) {
  std::vector<std::chrono::nanoseconds> waits;
  std::string_view rest(text);
  for (;;) {
    const auto comma = rest.find(',');
    auto wait = waitFrom(rest.substr(0, comma));
    if (!wait) return std::nullopt;
    waits.push_back(*wait);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (waits.size() != 4) return std::nullopt;
  BackgroundTimings timings;
  timings.webSocketSilence = waits[0];
  timings.webSocketPingWait = waits[1];
  timings.rmcPollInterval = waits[2];
  timings.startupStatusRetry = waits[3];
  return timings;
}

BackgroundTimings BackgroundTimings::process() {
  const char* value = std::getenv(kWaitsVariable);
  if (value == nullptr || *value == '\0') return {};
  auto timings = fromText(value);
  if (!timings) {
    logError(std::string(kWaitsVariable) + " ignored: it names no four waits in seconds");
    return {};
  }
  return *timings;
}

BackgroundTimings& backgroundTimings() {
  static auto* timings = new BackgroundTimings(BackgroundTimings::process());
  return *timings;
}

std::string secondsText(std::chrono::nanoseconds wait) {
  std::ostringstream text;
  text << std::chrono::duration<double>(wait).count() << "s";
  return text.str();
}

}  // namespace vx
