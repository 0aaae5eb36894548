#include <boost/asio/co_spawn.hpp>

#include "Common/Server/WebSocket/WebSocketTask.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {

void WebSocketTask::didOpen(const std::shared_ptr<WebSocketSessionTask>& task) {
  {
    std::lock_guard lock(mutex_);
    if (task != webSocketTask_) return;
    opened_ = true;
  }
  receive();
  auto authenticate = [self = shared_from_this()]() -> boost::asio::awaitable<void> {
    std::optional<std::string> payload = co_await self->makeAuthPayload();
    if (payload) self->sendAuthMessageToServer(std::move(*payload));
  };
  boost::asio::co_spawn(platform::poolExecutor(), std::move(authenticate),
                        [](std::exception_ptr) {});
  logDebug("Connected to websocket successfully");
  if (auto target = delegate()) target->onConnected(*this);
}

void WebSocketTask::didClose(const std::shared_ptr<WebSocketSessionTask>& task, std::uint16_t,
                             const std::string&) {
  {
    std::lock_guard lock(mutex_);
    if (task != webSocketTask_) return;
    webSocketTask_.reset();
    opened_ = false;
    failed_ = false;
  }
  logDebug("WS connection closed");
  if (auto target = delegate()) target->onDisconnected(*this, std::nullopt);
}

void WebSocketTask::didReceive(const std::shared_ptr<WebSocketSessionTask>& task,
                               const WebSocketReceiveResult& result) {
  const auto* error = std::get_if<PlatformError>(&result);
  // Marked in the step that finds the connection ours: a close meanwhile
  // never leaves the next connection marked as failed.
  if (!(error ? markFailed(task) : isCurrent(task))) return;
  auto target = delegate();
  if (error) {
    logDebug("Receive error: " + error->description);
    if (target) target->onError(*this, *error);
  } else if (const auto* text = std::get_if<std::string>(&result)) {
    logDebug("Got string: " + *text);
    if (target) target->onMessage(*this, *text);
  } else if (const auto* data = std::get_if<std::vector<std::uint8_t>>(&result)) {
    logDebug("Got data: " + std::to_string(data->size()) + " bytes");
    if (target) target->onMessage(*this, *data);
  }
}

void WebSocketTask::didSend(const std::shared_ptr<WebSocketSessionTask>& task,
                            const std::optional<PlatformError>& error) {
  if (!error || !isCurrent(task)) return;
  logError("Authentication with ws-server failed with error " + error->description);
}

}  // namespace vx
