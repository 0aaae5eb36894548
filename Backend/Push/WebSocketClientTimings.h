#pragma once

#include <chrono>

namespace vx {

// The waits of the push channel's silence watch, with the values the service
// runs with. Only tests change them, before the clients they time start.
struct WebSocketClientTimings {
  // Without a text message this long the server is asked for a ping.
  std::chrono::nanoseconds silenceLimit = std::chrono::seconds(180);
  // Without a text message this long after the ping the channel is restarted.
  std::chrono::nanoseconds waitAfterPing = std::chrono::seconds(60);

  static WebSocketClientTimings defaults() { return {}; }
};

// The process-wide table.
WebSocketClientTimings& webSocketClientTimings();

}  // namespace vx
