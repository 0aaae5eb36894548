#include <variant>

#include "Backend/Push/SyncChangeHandOff.h"
#include "Backend/Push/WebSocketClient.h"
#include "Common/Server/WebSocket/WebSocketConnection.h"
#include "Common/Server/WebSocket/WebSocketEventsParser.h"
#include "Common/Utilities/ContinuationWaiters.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

constexpr const char* lockFileEvent = "LOCK_FILE";
constexpr const char* unlockFileEvent = "UNLOCK_FILE";

boost::asio::awaitable<void> forceClearInTask(
    std::shared_ptr<NetworkConnectionErrorManager> manager) {
  auto cleared = manager->forceClear();
  co_await std::move(cleared);
}

boost::asio::awaitable<void> recordWSErrorInTask(
    std::shared_ptr<NetworkConnectionErrorManager> manager) {
  auto recorded = manager->setError(Setting::WSError);
  co_await std::move(recorded);
}

std::string eventLine(const EventDetails& event) {
  return "Received WS Event with ID: " + event.event_id +
         ", Event timestamp: " + event.event_timestamp +
         ", Path: " + (event.path ? *event.path : std::string("N/A"));
}

std::string shareLine(const ShareDetails& share) {
  return "Shared path: " + share.shared_path +
         ", Can download: " + (share.can_download ? "true" : "false") +
         ", Can upload: " + (share.can_upload ? "true" : "false");
}

}  // namespace

void WebSocketClient::onConnected(WebSocketConnection&) {
  logInfo("WebSocket connected");
  setHasWebsocket(true);
  spawnTask(forceClearInTask(networkErrorManager_));
  resetTimerAndRunRtmPing();
  wakeSyncChangeWaiters();
}

void WebSocketClient::onDisconnected(WebSocketConnection&, const std::optional<PlatformError>&) {
  logInfo("WebSocket disconnected normally");
  setHasWebsocket(false);
  spawnTask(recordWSErrorInTask(networkErrorManager_));
}

void WebSocketClient::onError(WebSocketConnection&, const PlatformError& error) {
  logError("WebSocket connection error: " + error.description);
  spawnTask(recordWSErrorInTask(networkErrorManager_));
}

void WebSocketClient::onMessage(WebSocketConnection& connection, const std::string& text) {
  logDebug("WebSocket text message: " + text);
  const std::optional<ResponseType> message = parseEventJSON(text);
  if (!message) {
    logError("Failed to parse websocket response");
    wakeSyncChangeWaiters();
  } else if (const auto* push = std::get_if<PushResponseData>(&*message)) {
    logDebug("PingId: " + push->description());
  } else if (const auto* welcome = std::get_if<std::string>(&*message)) {
    logDebug("WS welcome message: " + *welcome);
  } else if (const auto* event = std::get_if<EventResponseData>(&*message)) {
    logDebug(eventLine(event->event));
    if (event->event.shares) {
      for (const ShareDetails& share : *event->event.shares) logDebug(shareLine(share));
    }
    handOff(event->event);
  }
  connection.receive();
  resetTimerAndRunRtmPing();
}

void WebSocketClient::onMessage(WebSocketConnection& connection,
                                const std::vector<std::uint8_t>& data) {
  logDebug("WebSocket data message: " + std::to_string(data.size()) + " bytes");
  wakeSyncChangeWaiters();
  connection.receive();
}

void WebSocketClient::handOff(const EventDetails& event) {
  std::optional<EventDetails> handed;
  if (event.event_id == lockFileEvent || event.event_id == unlockFileEvent) handed = event;
  auto done = std::make_shared<ContinuationWaiters>();
  std::shared_ptr<ContinuationWaiters> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(prevNotificationTask_, done);
  }
  spawnTask(handOffInTask(std::move(previous), std::move(done), domain_, std::move(handed)));
}

boost::asio::awaitable<void> WebSocketClient::handOffInTask(
    std::shared_ptr<ContinuationWaiters> previous, std::shared_ptr<ContinuationWaiters> done,
    Domain domain, std::optional<EventDetails> event) {
  // Generation 0 until the previous hand-off has finished.
  if (previous) {
    auto finished = previous->wait(0);
    co_await std::move(finished);
  }
  try {
    const SyncChangeHandOff handOffTo = syncChangeHandOff();
    auto handed = handOffTo(std::move(domain), std::move(event));
    co_await std::move(handed);
  } catch (const std::exception& error) {
    logError(std::string("Handing a WebSocket event to the service failed: ") +
             errorDescription(error));
  }
  done->notifyAll();
}

}  // namespace vx
