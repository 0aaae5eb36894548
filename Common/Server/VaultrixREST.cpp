#include "Common/Server/VaultrixREST.h"

#include <boost/url/parse.hpp>

#include "Common/Utilities/Log.h"

namespace vx {
namespace {

SessionConfiguration makeConfiguration(const std::shared_ptr<MemoryCookieStorage>& cookies,
                                       bool waitsForConnectivity, const ProxyInfo& proxy) {
  SessionConfiguration configuration;
  configuration.additionalHeaders.emplace_back("User-Agent", VaultrixREST::userAgent);
  configuration.cookieStorage = cookies;
  logDebug("Waiting for connectivity :" + std::string(waitsForConnectivity ? "true" : "false"));
  configuration.waitsForConnectivity = waitsForConnectivity;
  configuration.requestTimeoutSeconds = 60;
  // The credentials travel in the proxy handshake only; no request to the
  // file server carries them.
  configuration.proxy = proxy.settings();
  return configuration;
}

}  // namespace

VaultrixREST::VaultrixREST(ServerInfo serverInfo, bool waitsForConnectivity, ProxyInfo proxyInfo,
                           int maxRetry)
    : serverI(std::move(serverInfo)),
      proxyI(std::move(proxyInfo)),
      networkStatusPlugin(std::make_shared<NetworkStatusPlugin>()),
      cookieStorage(std::make_shared<MemoryCookieStorage>()),
      maxRetry(std::max(0, maxRetry)),
      baseURL_(baseURLFor(serverI.url)) {
  auto session = std::make_shared<const HttpSession>(
      makeConfiguration(cookieStorage, waitsForConnectivity, proxyI));
  std::vector<std::shared_ptr<HttpPlugin>> plugins{networkStatusPlugin};
  provider_ = std::make_shared<const VXProvider>(baseURL_, session, plugins);
  dynamicProvider_ = std::make_shared<const DynamicProvider>(baseURL_, session, plugins);
}

std::string VaultrixREST::baseURLFor(const std::string& serverURL) {
  if (serverURL.empty() || !boost::urls::parse_uri_reference(serverURL)) return placeholderHost;
  return serverURL;
}

std::string VaultrixREST::normalizedServerURL(const ServerInfo& serverInfo) {
  auto parsed = boost::urls::parse_uri_reference(serverInfo.url);
  if (serverInfo.url.empty() || !parsed) return placeholderHost;
  if (!parsed->has_scheme()) return serverInfo.url;
  std::string text = "https" + serverInfo.url.substr(parsed->scheme().size());
  if (!boost::urls::parse_uri_reference(text)) return std::string("https://") + placeholderHost;
  return text;
}

void VaultrixREST::setRequestTimeout(double seconds) {
  std::lock_guard lock(providersMutex_);
  auto rebuild = [&](const HttpProvider& old) {
    SessionConfiguration configuration = old.session()->configuration();
    configuration.requestTimeoutSeconds = seconds;
    return std::make_shared<const HttpSession>(std::move(configuration));
  };
  provider_ = std::make_shared<const VXProvider>(baseURL_, rebuild(*provider_),
                                                 std::vector<std::shared_ptr<HttpPlugin>>{});
  dynamicProvider_ = std::make_shared<const DynamicProvider>(
      baseURL_, rebuild(*dynamicProvider_), std::vector<std::shared_ptr<HttpPlugin>>{});
}

std::shared_ptr<const VXProvider> VaultrixREST::provider() const {
  std::lock_guard lock(providersMutex_);
  return provider_;
}

std::shared_ptr<const DynamicProvider> VaultrixREST::dynamicProvider() const {
  std::lock_guard lock(providersMutex_);
  return dynamicProvider_;
}

boost::asio::awaitable<void> VaultrixREST::persistCookies(std::int64_t cookieGeneration) {
  cookieStorage->setCookieGeneration(cookieGeneration);
  std::string value = cookieStorage->jsonString();
  if (cookiePersister) co_await cookiePersister(std::move(value));
}

}  // namespace vx
