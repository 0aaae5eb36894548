#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Common/Server/WebSocket/WebSocketConnection.h"
#include "Common/Server/WebSocket/WebSocketInfoManager.h"
#include "Common/Server/WebSocket/WebSocketSessionDelegate.h"
#include "Common/Server/WebSocket/WebSocketSessionTask.h"

namespace vx {

// One domain's connection to the server's push channel. It authenticates
// with the token in force each time the connection opens and reports to its
// delegate on its own callback queue, one report at a time. Reports of a
// connection that was closed or replaced meanwhile are dropped, so a late
// failure of an old connection never reaches the client as news.
class WebSocketTask final : public WebSocketConnection,
                            public WebSocketSessionDelegate,
                            public std::enable_shared_from_this<WebSocketTask> {
 public:
  // Every connection goes through `proxy` when one is given.
  static std::shared_ptr<WebSocketTask> make(WebSocketInfo webSocketInfo,
                                             std::optional<ProxySettings> proxy = std::nullopt);
  ~WebSocketTask() override;
  WebSocketTask(const WebSocketTask&) = delete;
  WebSocketTask& operator=(const WebSocketTask&) = delete;

  void start() override;
  void receive() override;
  void closeSocket() override;
  std::shared_ptr<WebSocketConnectionDelegate> delegate() const override;
  void setDelegate(std::shared_ptr<WebSocketConnectionDelegate> delegate) override;

  // {"command":"ws_auth","token":<token in force>}, or none when it cannot be written.
  boost::asio::awaitable<std::optional<std::string>> makeAuthPayload();
  // Creates and resumes a connection to the URL in force; a text that is no
  // URL leaves the transport without one.
  boost::asio::awaitable<void> connect();

  WebSocketInfoManager& infoManager() { return infoManager_; }
  // True from connect until either side closes.
  bool opened() const;
  // True once the connection in hand has failed: it stays opened but never
  // opens again, and a start only reads its failure once more.
  bool failed() const;
  bool hasConnection() const;

  // Reports of the connection, on the callback queue.
  void didOpen(const std::shared_ptr<WebSocketSessionTask>& task) override;
  void didClose(const std::shared_ptr<WebSocketSessionTask>& task, std::uint16_t code,
                const std::string& reason) override;
  void didReceive(const std::shared_ptr<WebSocketSessionTask>& task,
                  const WebSocketReceiveResult& result) override;
  void didSend(const std::shared_ptr<WebSocketSessionTask>& task,
               const std::optional<PlatformError>& error) override;

  static constexpr std::uint16_t closeCode = 1001;
  static constexpr const char* closeReason = "OneVX closed websocket";

 private:
  WebSocketTask(WebSocketInfo webSocketInfo, std::optional<ProxySettings> proxy);

  void sendAuthMessageToServer(std::string payload);
  bool isCurrent(const std::shared_ptr<WebSocketSessionTask>& task) const;
  // isCurrent, marking the connection failed in the same step.
  bool markFailed(const std::shared_ptr<WebSocketSessionTask>& task);

  // Every connection of this transport reads, writes and reports here, one
  // handler at a time: the reports keep the order of the frames.
  boost::asio::strand<boost::asio::any_io_executor> delegateQueue_;
  WebSocketInfoManager infoManager_;
  const std::optional<ProxySettings> proxy_;
  mutable std::mutex mutex_;
  std::shared_ptr<WebSocketConnectionDelegate> delegate_;
  std::shared_ptr<WebSocketSessionTask> webSocketTask_;
  bool opened_ = false;
  bool failed_ = false;
};

}  // namespace vx
