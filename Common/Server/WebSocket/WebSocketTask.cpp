#include "Common/Server/WebSocket/WebSocketTask.h"

#include <boost/asio/co_spawn.hpp>
#include <nlohmann/json.hpp>

#include "Common/Server/WebSocket/WebSocketURL.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {

std::shared_ptr<WebSocketTask> WebSocketTask::make(WebSocketInfo webSocketInfo,
                                                   std::optional<ProxySettings> proxy) {
  return std::shared_ptr<WebSocketTask>(
      new WebSocketTask(std::move(webSocketInfo), std::move(proxy)));
}

WebSocketTask::WebSocketTask(WebSocketInfo webSocketInfo, std::optional<ProxySettings> proxy)
    : delegateQueue_(boost::asio::make_strand(platform::poolExecutor())),
      infoManager_(std::move(webSocketInfo)),
      proxy_(std::move(proxy)) {}

WebSocketTask::~WebSocketTask() {
  // Nobody is left to read the connection: close it rather than leave it open.
  if (webSocketTask_) webSocketTask_->cancel(closeCode, closeReason);
}

void WebSocketTask::start() {
  auto body = [self = shared_from_this()]() -> boost::asio::awaitable<void> {
    if (!self->opened()) co_await self->connect();
    self->receive();
  };
  boost::asio::co_spawn(platform::poolExecutor(), std::move(body), [](std::exception_ptr) {});
}

boost::asio::awaitable<void> WebSocketTask::connect() {
  const WebSocketInfo info = infoManager_.webSocketInfo();
  const std::optional<WebSocketURL> url = WebSocketURL::parse(info.url);
  std::shared_ptr<WebSocketSessionTask> task;
  std::shared_ptr<WebSocketSessionTask> replaced;
  {
    std::lock_guard lock(mutex_);
    if (url) {
      std::weak_ptr<WebSocketSessionDelegate> reportsTo = shared_from_this();
      task = WebSocketSessionTask::make(*url, delegateQueue_, std::move(reportsTo), proxy_);
      opened_ = true;
    }
    replaced = std::exchange(webSocketTask_, task);
    failed_ = false;
  }
  // A connection that is no longer ours is closed, not left open unread.
  if (replaced) replaced->cancel(closeCode, closeReason);
  if (task) task->resume();
  co_return;
}

void WebSocketTask::receive() {
  std::shared_ptr<WebSocketSessionTask> task;
  bool isOpened = false;
  {
    std::lock_guard lock(mutex_);
    task = webSocketTask_;
    isOpened = opened_;
  }
  if (!task) {
    logDebug("Websocket has no connection. Will not receive messages.");
    return;
  }
  if (!isOpened) {
    logDebug("Websocket is closed. Will not receive messages.");
    return;
  }
  task->receive();
}

void WebSocketTask::closeSocket() {
  std::shared_ptr<WebSocketSessionTask> task;
  {
    std::lock_guard lock(mutex_);
    task = std::move(webSocketTask_);
    opened_ = false;
    failed_ = false;
  }
  if (task) task->cancel(closeCode, closeReason);
  logDebug("Websocket closed");
}

std::shared_ptr<WebSocketConnectionDelegate> WebSocketTask::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void WebSocketTask::setDelegate(std::shared_ptr<WebSocketConnectionDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

boost::asio::awaitable<std::optional<std::string>> WebSocketTask::makeAuthPayload() {
  const std::string token = infoManager_.webSocketInfo().token;
  try {
    const nlohmann::json message = {{"command", "ws_auth"}, {"token", token}};
    co_return message.dump();
  } catch (const nlohmann::json::exception&) {
    // A token that is no UTF-8 cannot be written; the server is simply not told.
    co_return std::nullopt;
  }
}

void WebSocketTask::sendAuthMessageToServer(std::string payload) {
  std::shared_ptr<WebSocketSessionTask> task;
  {
    std::lock_guard lock(mutex_);
    task = webSocketTask_;
  }
  if (task) task->send(std::move(payload));
}

bool WebSocketTask::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

bool WebSocketTask::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

bool WebSocketTask::hasConnection() const {
  std::lock_guard lock(mutex_);
  return webSocketTask_ != nullptr;
}

bool WebSocketTask::isCurrent(const std::shared_ptr<WebSocketSessionTask>& task) const {
  std::lock_guard lock(mutex_);
  return task == webSocketTask_;
}

bool WebSocketTask::markFailed(const std::shared_ptr<WebSocketSessionTask>& task) {
  std::lock_guard lock(mutex_);
  if (task != webSocketTask_) return false;
  failed_ = true;
  return true;
}

}  // namespace vx
