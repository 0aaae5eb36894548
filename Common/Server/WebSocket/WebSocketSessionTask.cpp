/*
 * Creates the connection object for a URL with the stream layer it needs, and holds the count of
 * live connections for the whole process.
 */
#include "Common/Server/WebSocket/WebSocketSessionTask.h"

#include <atomic>

#include "Common/Server/WebSocket/BeastSessionTask.h"

namespace vx {

std::atomic<std::size_t>& beast_session::liveConnections() {
  // One counter serves both stream layers; it is initialised on first use, which the language
  // makes thread-safe.
  static std::atomic<std::size_t> count{0};
  return count;
}

std::size_t WebSocketSessionTask::liveCount() {
  return beast_session::liveConnections().load();
}

std::shared_ptr<WebSocketSessionTask> WebSocketSessionTask::make(
    WebSocketURL url, CallbackQueue callbackQueue, std::weak_ptr<WebSocketSessionDelegate> delegate,
    std::optional<ProxySettings> proxy) {
  // Every URL that is not secure gets the plain stream; connectSteps() turns down the unsupported
  // ones later.
  if (url.isSecure()) {
    return std::make_shared<beast_session::BeastSessionTask<beast_session::TlsStream>>(
        std::move(url), std::move(callbackQueue), std::move(delegate), std::move(proxy));
  }
  return std::make_shared<beast_session::BeastSessionTask<boost::beast::tcp_stream>>(
      std::move(url), std::move(callbackQueue), std::move(delegate), std::move(proxy));
}

}  // namespace vx
