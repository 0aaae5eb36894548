/*
 * Guards the connection details with one mutex; the getter copies them under the lock, so a
 * caller's copy is unaffected by later replacements.
 */
#include "Common/Server/WebSocket/WebSocketInfoManager.h"

namespace vx {

WebSocketInfoManager::WebSocketInfoManager(WebSocketInfo webSocketInfo)
    : webSocketInfo_(std::move(webSocketInfo)) {}

WebSocketInfo WebSocketInfoManager::webSocketInfo() const {
  std::lock_guard lock(mutex_);
  return webSocketInfo_;
}

void WebSocketInfoManager::setWebSocketInfo(WebSocketInfo webSocketInfo) {
  std::lock_guard lock(mutex_);
  webSocketInfo_ = std::move(webSocketInfo);
}

}  // namespace vx
