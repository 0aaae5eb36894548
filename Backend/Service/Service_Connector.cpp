#include <climits>

#include "Backend/Service/LoginTimings.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Errors/NetworkErrorManagerRegistry.h"
#include "Common/Server/ReplyText.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"
#include "Platform/MachineUniqueId.h"

namespace vx {
namespace {

using Settings = std::map<Setting::SettingKey, std::string>;
using ErrorKind = Setting::NetworkConnectionErrorType;

std::optional<std::string> valueOf(const Settings& settings, Setting::SettingKey key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

// A LOGINTYPE that is no number is a password login; any other number is kept,
// an unknown one as an unrecognised login type.
Setting::LoginType loginTypeOf(const Settings& settings) {
  const auto raw =
      replytext::parseSignedDecimal(valueOf(settings, Setting::LOGINTYPE).value_or("0"));
  if (!raw || *raw < INT_MIN || *raw > INT_MAX) return Setting::UsernamePassword;
  return static_cast<Setting::LoginType>(*raw);
}

ProxyInfo proxyOf(const Settings& settings) {
  if (valueOf(settings, Setting::HAS_PROXY_ENABLED) != "1") {
    ProxyInfo disabled;
    disabled.url.clear();
    return disabled;
  }
  const auto port =
      replytext::parseSignedDecimal(valueOf(settings, Setting::PROXY_SERVER_PORT).value_or("0"));
  return ProxyInfo::make(true, valueOf(settings, Setting::PROXY_SERVER_URL), port,
                         valueOf(settings, Setting::PROXY_USERNAME),
                         valueOf(settings, Setting::PROXY_PASSWORD));
}

ServerInfo serverInfoOf(const Settings& settings, const std::string& profileName,
                        const std::string& serverURL) {
  ServerInfo info;
  info.url = serverURL;
  info.userName = profileName;
  info.rmcID = valueOf(settings, Setting::RMCID).value_or("");
  info.loginType = loginTypeOf(settings);
  const auto secret =
      info.loginType == Setting::DeviceAuthentication ? Setting::DEVAUTHCODE : Setting::PASSWORD;
  info.password = valueOf(settings, secret).value_or("");
  return info;
}

// The connector is held weakly: a callback that outlives it fails.
boost::asio::awaitable<std::int64_t> reauthenticateConnector(std::weak_ptr<VaultrixREST> weak,
                                                             Domain domain, bool singleSignOn,
                                                             std::int64_t cookieGeneration) {
  auto connector = weak.lock();
  if (!connector) throw CustomError("Connector deinited in setReauthenticateCallback");
  if (singleSignOn) {
    auto renewal = Service::reauthenticateWithSSO(domain, connector, cookieGeneration);
    co_return co_await std::move(renewal);
  }
  auto login = Service::reauthenticate(domain, connector, cookieGeneration);
  co_return co_await std::move(login);
}

boost::asio::awaitable<void> reportNetworkError(Domain domain, ErrorKind kind) {
  NetworkConnectionErrorManager::OnPush push = [domain](ErrorKind pushed) {
    return Service::pushNetworkConnectionError(domain, pushed);
  };
  auto manager = NetworkErrorManagerRegistry::shared().manager(domain, std::move(push));
  auto recorded = manager->setError(kind);
  co_await std::move(recorded);
}

}  // namespace

boost::asio::awaitable<std::shared_ptr<VaultrixREST>> Service::getConnector(
    Domain domain, std::map<SettingKey, std::string> settings, bool waitsForConnectivity,
    int maxRetry, bool registerRMC) {
  const auto profileName = valueOf(settings, Setting::PROFILENAME);
  if (!profileName) throw CustomError("Profile name not set");
  const auto serverURL = valueOf(settings, Setting::SERVERURL);
  if (!serverURL) throw CustomError("Server URL not set");

  ServerInfo info = serverInfoOf(settings, *profileName, *serverURL);
  auto connector =
      std::make_shared<VaultrixREST>(info, waitsForConnectivity, proxyOf(settings), maxRetry);
  if (const auto& backOff = loginTimings().connectorBackOff) connector->delayFunction = backOff;
  if (const auto cookies = valueOf(settings, Setting::COOKIES)) {
    connector->cookieStorage->load(*cookies);
  }

  const bool singleSignOn = info.loginType == Setting::SingleSignOn;
  std::weak_ptr<VaultrixREST> weak = connector;
  connector->reauthenticateCallback = [weak, domain, singleSignOn](std::int64_t generation) {
    return reauthenticateConnector(weak, domain, singleSignOn, generation);
  };
  if (singleSignOn && registerRMC) {
    logDebug("Registering device for RMC after SSO session renewal");
    auto registration = connector->registerDeviceForRMC();
    co_await std::move(registration);
  }
  // Installed last: the registration above reports no network state.
  VaultrixREST::NetworkErrorCallback networkError = [domain](ErrorKind kind) {
    return reportNetworkError(domain, kind);
  };
  connector->networkErrorCallback = networkError;
  connector->networkStatusPlugin->setNetworkErrorCallback(networkError);
  co_return connector;
}

boost::asio::awaitable<std::string> Service::getMachineUniqueId() {
  if (auto id = platform::applicationMachineId()) {
    logDebug("Current machine uuid " + *id);
    co_return *id;
  }
  co_return platform::randomUuid();
}

}  // namespace vx
