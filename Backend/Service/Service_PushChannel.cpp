/*
 * Opens a domain's push channel step by step: connector from the settings, cached system status,
 * connection data from the server, client from the shared holder, then the start. Each awaited
 * step has its own handler, which logs a standard exception and ends the attempt, so the caller
 * sees no error. The kind of a network error is stored separately, as a setting of the domain.
 */
#include "Backend/Push/WSConnectorsHolder.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

constexpr const char* startFailedPrefix = "Starting websocket client failed: ";

}  // namespace

boost::asio::awaitable<void> Service::startWebSocket(Domain domain) {
  std::shared_ptr<VaultrixREST> connector;
  try {
    auto reading = getSettingValues(domain, true);
    std::map<SettingKey, std::string> settings = co_await std::move(reading);
    auto building = getConnector(domain, std::move(settings), true, 3, true);
    connector = co_await std::move(building);
  } catch (const std::exception& error) {
    logError(startFailedPrefix + errorDescription(error));
    co_return;
  }
  const std::optional<VXSystemStatus> status = SystemStatusHolder::shared().systemStatus(domain);
  // An unknown status counts like disabled real time: the server is not asked for connection data,
  // and nothing is logged.
  if (!status || !status->realTimeEnabled) co_return;

  WebSocketInfo info;
  try {
    auto fetching = connector->getRTMConnect();
    info = co_await std::move(fetching);
  } catch (const std::exception& error) {
    logError(startFailedPrefix + errorDescription(error));
    co_return;
  }
  std::shared_ptr<WebSocketClient> client;
  try {
    auto getting = WSConnectorsHolder::shared().getWSClient(std::move(info), domain, connector);
    client = co_await std::move(getting);
  } catch (const std::exception& error) {
    logError(startFailedPrefix + errorDescription(error));
    co_return;
  }
  client->startConnection();
}

void Service::startWebSocketInTask(Domain domain) {
  startDomainTask(std::move(domain), startWebSocket);
}

boost::asio::awaitable<void> Service::pushNetworkConnectionError(
    Domain domain, Setting::NetworkConnectionErrorType kind) {
  Setting setting;
  setting.set_key(Setting::NETWORK_CONNECTION_ERROR);
  // The kind is stored as its decimal number, so an enumerator with the value 2 becomes "2".
  // Renumbering the enumerators would change the meaning of values already stored.
  setting.set_value(std::to_string(static_cast<int>(kind)));
  std::vector<Setting> settings{setting};
  auto save = Service::saveSettings(std::move(domain), std::move(settings));
  co_await std::move(save);
}

}  // namespace vx
