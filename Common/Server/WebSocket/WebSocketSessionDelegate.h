#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Server/WebSocket/WebSocketReceiveResult.h"

namespace vx {

class WebSocketSessionTask;

// What one connection reports to its transport, each report on the
// transport's callback queue and in the order it happened.
class WebSocketSessionDelegate {
 public:
  virtual ~WebSocketSessionDelegate() = default;

  virtual void didOpen(const std::shared_ptr<WebSocketSessionTask>& task) = 0;
  // The server closed the connection with the code and reason.
  virtual void didClose(const std::shared_ptr<WebSocketSessionTask>& task, std::uint16_t code,
                        const std::string& reason) = 0;
  virtual void didReceive(const std::shared_ptr<WebSocketSessionTask>& task,
                          const WebSocketReceiveResult& result) = 0;
  virtual void didSend(const std::shared_ptr<WebSocketSessionTask>& task,
                       const std::optional<PlatformError>& error) = 0;
};

}  // namespace vx
