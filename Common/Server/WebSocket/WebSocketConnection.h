#pragma once

#include <memory>

#include "Common/Server/WebSocket/WebSocketConnectionDelegate.h"

namespace vx {

// How the channel client operates its transport.
class WebSocketConnection {
 public:
  virtual ~WebSocketConnection() = default;

  // Connects when not open yet, then arms one read; returns at once.
  virtual void start() = 0;
  // Arms one read: the next message (or failure) is reported to the delegate.
  virtual void receive() = 0;
  // Closes with 1001 "OneVX closed websocket"; the transport is idle on return.
  virtual void closeSocket() = 0;

  // The delegate is held strongly: client and transport live together.
  virtual std::shared_ptr<WebSocketConnectionDelegate> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<WebSocketConnectionDelegate> delegate) = 0;
};

}  // namespace vx
