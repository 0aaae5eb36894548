/*
 * Runs the push channel of one domain: it builds the transport, renews its token, pings when the
 * channel falls silent and reconnects if that brings nothing. The silence timer calls back into
 * the client, and pings, restarts and stored settings run as spawned pool tasks, so the functions
 * that trigger them return without waiting. The mutex guards the details and the REST connector,
 * which a renewal may replace while a ping reads them.
 */
#include "Backend/Push/WebSocketClient.h"

#include <boost/asio/co_spawn.hpp>

#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Server/Errors/NetworkErrorManagerRegistry.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Server/WebSocket/WebSocketTask.h"
#include "Common/Utilities/CallTimeTracker.h"
#include "Common/Utilities/ContinuationWaiters.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"
#include "Platform/MachineUniqueId.h"

namespace vx {

// Starts a task that nobody awaits; an exception that escapes it is logged here, since no caller
// is left to receive it.
void WebSocketClient::spawnTask(boost::asio::awaitable<void> task) {
  boost::asio::co_spawn(platform::poolExecutor(), std::move(task),
                        [](const std::exception_ptr& failure) {
                          if (failure)
                            logErrorDescribing("WebSocket client task failed: ", failure);
                        });
}
WebSocketClient::WebSocketClient(WebSocketInfo webSocketInfo, Domain domain,
                                 std::shared_ptr<VaultrixREST> httpConnector)
    : domain_(std::move(domain)),
      httpConnector_(std::move(httpConnector)),
      webSocketInfo_(std::move(webSocketInfo)) {}

// Construction goes through a coroutine because the tracker has to be awaited and the transport's
// delegate is the finished shared client. A constructor could do neither.
boost::asio::awaitable<std::shared_ptr<WebSocketClient>> WebSocketClient::make(
    WebSocketInfo webSocketInfo, Domain domain, std::shared_ptr<VaultrixREST> httpConnector) {
  std::shared_ptr<WebSocketClient> client(
      new WebSocketClient(webSocketInfo, domain, std::move(httpConnector)));
  auto tracker = CallTimeTracker::tracker(domain.id());
  client->callTimeTracker_ = co_await std::move(tracker);
  // Captures a copy of the domain and not the client, so the callback does not depend on how long
  // the client lives.
  NetworkConnectionErrorManager::OnPush push = [domain](NetworkConnectionErrorManager::Kind kind) {
    return Service::pushNetworkConnectionError(domain, kind);
  };
  client->networkErrorManager_ = NetworkErrorManagerRegistry::shared().manager(domain, push);
  // The channel goes through the domain's proxy, as its REST calls do.
  auto connection = WebSocketTask::make(
      std::move(webSocketInfo),
      client->httpConnector_ ? client->httpConnector_->proxyI.settings() : std::nullopt);
  connection->setDelegate(client);
  client->webSocketConnection_ = std::move(connection);
  co_return client;
}

// Returns a copy, which stays consistent for the caller while a renewal changes the original.
WebSocketInfo WebSocketClient::webSocketInfo() const {
  std::lock_guard lock(mutex_);
  return webSocketInfo_;
}

std::shared_ptr<VaultrixREST> WebSocketClient::httpConnector() const {
  std::lock_guard lock(mutex_);
  return httpConnector_;
}

void WebSocketClient::renewWebSocketInfo(const WebSocketInfo& webSocketInfo,
                                         std::shared_ptr<VaultrixREST> httpConnector) {
  {
    std::lock_guard lock(mutex_);
    // Only the token changes in the client's own record, while the transport below receives the
    // whole new one. A null connector leaves the current one in use.
    webSocketInfo_.token = webSocketInfo.token;
    if (httpConnector) httpConnector_ = std::move(httpConnector);
  }
  // The cast gives null when the transport is not a WebSocketTask, and the renewal then stops at
  // the client's own fields.
  if (auto task = std::dynamic_pointer_cast<WebSocketTask>(webSocketConnection_)) {
    task->infoManager().setWebSocketInfo(webSocketInfo);
  }
}

void WebSocketClient::startConnection() {
  // A failed connection keeps the transport opened, so a start alone would
  // only read the old failure again: the transport is closed first.
  const auto task = std::dynamic_pointer_cast<WebSocketTask>(webSocketConnection_);
  if (task && task->failed()) webSocketConnection_->closeSocket();
  webSocketConnection_->start();
}

void WebSocketClient::resetTimerAndRunRtmPing() {
  // The running timer holds both actions. Strong pointers in them would keep the client alive
  // until the timer ended, so each action locks a weak one and does nothing once the client is
  // gone.
  std::weak_ptr<WebSocketClient> weak = weak_from_this();
  auto ping = [weak] {
    if (auto self = weak.lock()) self->runRtmPing();
  };
  auto restart = [weak] {
    if (auto self = weak.lock()) self->restartConnection();
  };
  listener_.restartTask(domain_, std::move(ping), std::move(restart));
}

void WebSocketClient::runRtmPing() {
  std::shared_ptr<VaultrixREST> connector;
  std::string token;
  {
    // Both are copied under one lock, so the ping uses a token and connector from the same
    // renewal, and no lock is held during the request.
    std::lock_guard lock(mutex_);
    connector = httpConnector_;
    token = webSocketInfo_.token;
  }
  spawnTask(sendRtmPing(std::move(connector), std::move(token)));
}

boost::asio::awaitable<void> WebSocketClient::sendRtmPing(std::shared_ptr<VaultrixREST> connector,
                                                          std::string token) {
  const std::string pingId = platform::randomUuid();
  logDebug("Sending rtmping with pingId: " + pingId);
  try {
    auto ping = connector->getRTMPingInternal(std::move(token), pingId);
    co_await std::move(ping);
  } catch (const std::exception&) {
    // The wait after the ping restarts the channel whether or not the ping went out.
  }
}

void WebSocketClient::restartConnection() {
  // The task holds its own strong pointer, so the client outlives the timer action that started
  // the restart.
  spawnTask(restartInTask(shared_from_this()));
}

boost::asio::awaitable<void> WebSocketClient::restartInTask(std::shared_ptr<WebSocketClient> self) {
  self->webSocketConnection_->closeSocket();
  // The service is asked to start again only once the old state is stored:
  // otherwise the new connection's open could be recorded first and then
  // overwritten with a closed channel and a WebSocket error.
  auto closed = storeHasWebsocket(self->domain_, false);
  co_await std::move(closed);
  auto failed = self->networkErrorManager_->setError(Setting::WSError);
  co_await std::move(failed);
  Service::startWebSocketInTask(self->domain_);
}

// Returns before the value is stored. The restart awaits storeHasWebsocket directly instead,
// because its next steps depend on the order.
void WebSocketClient::setHasWebsocket(bool hasWebsocket) {
  spawnTask(storeHasWebsocket(domain_, hasWebsocket));
}

// Works only on its own arguments, since a task spawned by setHasWebsocket does not keep the
// client alive.
boost::asio::awaitable<void> WebSocketClient::storeHasWebsocket(Domain domain, bool hasWebsocket) {
  Setting setting;
  setting.set_key(Setting::HAS_WEBSOCKET);
  setting.set_value(hasWebsocket ? "1" : "0");
  std::vector<Setting> settings{setting};
  try {
    auto save = Service::saveSettings(std::move(domain), std::move(settings));
    co_await std::move(save);
  } catch (const std::exception& error) {
    // A failed save is logged and goes no further, so a restart still records its error and asks
    // for a new connection.
    logWarning(std::string("Error setting hasWebsocket: ") + errorDescription(error));
  }
}

// Waiters are found by the domain's id alone, whereas WSConnectorsHolder keys its clients by the
// whole record.
void WebSocketClient::wakeSyncChangeWaiters() {
  syncChangeWaiters().notifyAll(domain_.id());
}

}  // namespace vx
