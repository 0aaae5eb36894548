#pragma once

#include <mutex>

#include "Common/Server/Model/WebSocketInfo.h"

namespace vx {

// The connection details in force for one transport; a replacement is seen
// whole by the next connect and the next authentication.
class WebSocketInfoManager {
 public:
  explicit WebSocketInfoManager(WebSocketInfo webSocketInfo);

  WebSocketInfo webSocketInfo() const;
  void setWebSocketInfo(WebSocketInfo webSocketInfo);

 private:
  mutable std::mutex mutex_;
  WebSocketInfo webSocketInfo_;
};

}  // namespace vx
