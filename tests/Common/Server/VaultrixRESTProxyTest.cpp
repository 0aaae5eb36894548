#include <gtest/gtest.h>

#include "Common/Server/VaultrixREST.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/RestClientFixture.h"
#include "tests/fixtures/TinyProxy.h"

namespace vx {
namespace {

using testing::FakeVaultrixServer;
using testing::outcomeOf;
using testing::RestClientFixture;
using testing::TinyProxy;

const char* kProxiedPath = "/core/getsystemstatus";

std::string systemStatusThrough(const FakeVaultrixServer& server, ProxyInfo proxy) {
  RestClientFixture fixture(server, 0, proxy);
  auto client = fixture.client;
  return outcomeOf(
      [client] { return client->requestXml(VaultrixTargets::getSystemStatus(), "F: "); });
}

TEST(VaultrixRESTProxyTest, RequestsGoThroughTheProxyAndItsCredentialsStayThere) {
  if (!TinyProxy::available()) GTEST_SKIP() << "tinyproxy is not installed";
  TinyProxy proxy("proxyuser", "proxypass");
  FakeVaultrixServer server;
  server.reply(kProxiedPath, "<xml/>");

  ProxyInfo good = ProxyInfo::make(true, "127.0.0.1", proxy.port(), "proxyuser", "proxypass");
  EXPECT_EQ(systemStatusThrough(server, good), "ok xml");
  auto recorded = server.requestsTo(kProxiedPath);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_FALSE(recorded[0].header("Proxy-Authorization").has_value());
  EXPECT_EQ(recorded[0].header("User-Agent"), "Corvexa Quorle macOS");
  EXPECT_NE(proxy.log().find("127.0.0.1"), std::string::npos);

  ProxyInfo wrong = ProxyInfo::make(true, "127.0.0.1", proxy.port(), "proxyuser", "nope");
  // Refused credentials are the proxy's failure: not retried, and no request reaches the server.
  EXPECT_EQ(systemStatusThrough(server, wrong),
            "HttpError transport " + std::to_string(CFNetworkErrorCode::httpBadProxyCredentials));
  EXPECT_EQ(server.requestCount(kProxiedPath), 1u);
  // No credentials: none of an earlier request go with it.
  ProxyInfo none = ProxyInfo::make(true, "127.0.0.1", proxy.port(), "", "");
  EXPECT_EQ(systemStatusThrough(server, good), "ok xml");
  EXPECT_EQ(systemStatusThrough(server, none),
            "HttpError transport " + std::to_string(CFNetworkErrorCode::httpBadProxyCredentials));
  EXPECT_EQ(server.requestCount(kProxiedPath), 2u);

  ProxyInfo disabled = ProxyInfo::make(false, "127.0.0.1", 1, "proxyuser", "proxypass");
  EXPECT_EQ(systemStatusThrough(server, disabled), "ok xml");
  EXPECT_EQ(server.requestCount(kProxiedPath), 3u);
}

TEST(VaultrixRESTProxyTest, AnEnabledProxyWithoutAHostNeverLetsARequestGoDirect) {
  FakeVaultrixServer server;
  server.reply(kProxiedPath, "<xml/>");
  // The settings give an empty text for a cleared field and none for a field never set.
  for (const auto& host : {std::optional<std::string>(""), std::optional<std::string>()}) {
    ProxyInfo proxy = ProxyInfo::make(true, host, 3128, "proxyuser", "proxypass");
    EXPECT_EQ(
        systemStatusThrough(server, proxy),
        "HttpError transport " + std::to_string(CFNetworkErrorCode::httpProxyConnectionFailure))
        << "host " << (host ? "\"" + *host + "\"" : "none");
  }
  EXPECT_EQ(server.requestCount(kProxiedPath), 0u);
}

TEST(VaultrixRESTProxyTest, AProxyGivenAsAnIPv6AddressIsReached) {
  if (!TinyProxy::available()) GTEST_SKIP() << "tinyproxy is not installed";
  TinyProxy proxy("proxyuser", "proxypass");
  FakeVaultrixServer server;
  server.reply(kProxiedPath, "<xml/>");
  // The mapped form of the loopback address reaches the proxy's IPv4 listener.
  for (const char* host : {"::ffff:127.0.0.1", "[::ffff:127.0.0.1]"}) {
    ProxyInfo info = ProxyInfo::make(true, host, proxy.port(), "proxyuser", "proxypass");
    EXPECT_EQ(systemStatusThrough(server, info), "ok xml") << host;
  }
  EXPECT_EQ(server.requestCount(kProxiedPath), 2u);
}

}  // namespace
}  // namespace vx
