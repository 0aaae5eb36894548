#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Server/Http/ProxySettings.h"
#include "Common/Server/WebSocket/WebSocketSessionDelegate.h"
#include "Common/Server/WebSocket/WebSocketURL.h"

namespace vx {

// One WebSocket connection to one address (TLS for wss, verified as the REST
// client does; through the HTTP proxy when one is given, as the REST calls of
// the same domain go). Its I/O and its reports run on the owner's callback
// queue, so a report runs on the thread that read the frame, right after it.
// Reads are armed one by one: the connection reads (and so answers the
// server's pings) only while at least one read is armed, and each message or
// failure completes exactly one armed read. Once failed, every further read
// fails at once with the same error.
class WebSocketSessionTask {
 public:
  using CallbackQueue = boost::asio::strand<boost::asio::any_io_executor>;

  static std::shared_ptr<WebSocketSessionTask> make(
      WebSocketURL url, CallbackQueue callbackQueue,
      std::weak_ptr<WebSocketSessionDelegate> delegate,
      std::optional<ProxySettings> proxy = std::nullopt);
  virtual ~WebSocketSessionTask() = default;

  // Connections not yet destroyed: a closed one ends on the worker threads a
  // little after its close, and must be gone before the TLS library is
  // cleaned up at process exit.
  static std::size_t liveCount();

  // Starts connecting; returns at once.
  virtual void resume() = 0;
  virtual void receive() = 0;
  // Sends one text message once the connection is open.
  virtual void send(std::string text) = 0;
  // Closes with the code and reason, or abandons a connection still being made.
  virtual void cancel(std::uint16_t code, std::string reason) = 0;
};

}  // namespace vx
