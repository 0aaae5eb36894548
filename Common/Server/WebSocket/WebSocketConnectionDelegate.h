#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Common/Server/Errors/PlatformError.h"

namespace vx {

class WebSocketConnection;

// What a transport reports to the channel client, on the transport's callback
// queue, one report at a time and in the order the connection delivered them.
class WebSocketConnectionDelegate {
 public:
  virtual ~WebSocketConnectionDelegate() = default;

  virtual void onConnected(WebSocketConnection& connection) = 0;
  // The server closed the connection; called with no error.
  virtual void onDisconnected(WebSocketConnection& connection,
                              const std::optional<PlatformError>& error) = 0;
  // An armed read failed: the connection could not be made or was lost.
  virtual void onError(WebSocketConnection& connection, const PlatformError& error) = 0;
  virtual void onMessage(WebSocketConnection& connection, const std::string& text) = 0;
  virtual void onMessage(WebSocketConnection& connection,
                         const std::vector<std::uint8_t>& data) = 0;
};

}  // namespace vx
