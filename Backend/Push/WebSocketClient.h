#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Backend/Push/WSEventListenerActor.h"
#include "Common/Server/Errors/NetworkConnectionErrorManager.h"
#include "Common/Server/Model/WebSocketInfo.h"
#include "Common/Server/WebSocket/EventDetails.h"
#include "Common/Server/WebSocket/WebSocketConnectionDelegate.h"
#include "stelvo_domains.pb.h"

namespace vx {

class CallTimeTracker;
class ContinuationWaiters;
class VaultrixREST;

// One domain's push channel client: it owns the domain's transport, hands the
// server's events to the service strictly in arrival order, keeps the
// domain's HAS_WEBSOCKET setting and WebSocket error state current, and
// watches the channel for silence (a ping, then a restart). It lives for the
// whole process together with its transport.
class WebSocketClient : public WebSocketConnectionDelegate,
                        public std::enable_shared_from_this<WebSocketClient> {
 public:
  // Finds or makes the domain's call-time tracker and network-error manager;
  // connects nothing.
  static boost::asio::awaitable<std::shared_ptr<WebSocketClient>> make(
      WebSocketInfo webSocketInfo, Domain domain, std::shared_ptr<VaultrixREST> httpConnector);
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  void onConnected(WebSocketConnection& connection) override;
  void onDisconnected(WebSocketConnection& connection,
                      const std::optional<PlatformError>& error) override;
  void onError(WebSocketConnection& connection, const PlatformError& error) override;
  void onMessage(WebSocketConnection& connection, const std::string& text) override;
  void onMessage(WebSocketConnection& connection, const std::vector<std::uint8_t>& data) override;

  // The service's start of the channel: connects when the transport has no
  // connection, or only one that failed, then arms one read; a connection
  // that is open or still opening is kept. Returns at once.
  void startConnection();
  // (Re)starts the silence timer; returns at once.
  virtual void resetTimerAndRunRtmPing();
  // Stores HAS_WEBSOCKET in a task of its own; returns at once.
  virtual void setHasWebsocket(bool hasWebsocket);

  const std::shared_ptr<WebSocketConnection>& webSocketConnection() const {
    return webSocketConnection_;
  }
  const Domain& domain() const { return domain_; }
  // The REST client the pings go through.
  std::shared_ptr<VaultrixREST> httpConnector() const;
  const std::shared_ptr<NetworkConnectionErrorManager>& networkErrorManager() const {
    return networkErrorManager_;
  }
  // The details the client was given; the token is the one the next ping names.
  WebSocketInfo webSocketInfo() const;
  // New details from the server, fetched through `httpConnector`: the ping
  // takes the new token and that REST client, the transport's next connect
  // the new URL and its next authentication the new token. The pings follow
  // the client that fetched the details because its session is the one the
  // server knows now: the first client's session may have expired since, and
  // its pings would fail, and restart the channel, at every silence.
  void renewWebSocketInfo(const WebSocketInfo& webSocketInfo,
                          std::shared_ptr<VaultrixREST> httpConnector);

 protected:
  WebSocketClient(WebSocketInfo webSocketInfo, Domain domain,
                  std::shared_ptr<VaultrixREST> httpConnector);

 private:
  // Every effect beyond the report itself runs in a task of its own.
  static void spawnTask(boost::asio::awaitable<void> task);
  void runRtmPing();
  void restartConnection();
  void wakeSyncChangeWaiters();
  void handOff(const EventDetails& event);

  static boost::asio::awaitable<void> storeHasWebsocket(Domain domain, bool hasWebsocket);
  static boost::asio::awaitable<void> sendRtmPing(std::shared_ptr<VaultrixREST> connector,
                                                  std::string token);
  static boost::asio::awaitable<void> restartInTask(std::shared_ptr<WebSocketClient> self);
  static boost::asio::awaitable<void> handOffInTask(std::shared_ptr<ContinuationWaiters> previous,
                                                    std::shared_ptr<ContinuationWaiters> done,
                                                    Domain domain,
                                                    std::optional<EventDetails> event);

  std::shared_ptr<WebSocketConnection> webSocketConnection_;
  std::shared_ptr<CallTimeTracker> callTimeTracker_;
  const Domain domain_;
  mutable std::mutex mutex_;
  std::shared_ptr<VaultrixREST> httpConnector_;
  WebSocketInfo webSocketInfo_;
  WSEventListenerActor listener_;
  std::shared_ptr<NetworkConnectionErrorManager> networkErrorManager_;
  // Done once the most recent event hand-off has finished; the next waits for it.
  std::shared_ptr<ContinuationWaiters> prevNotificationTask_;
};

}  // namespace vx
