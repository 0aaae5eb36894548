#include <gtest/gtest.h>

#include "Common/Server/Errors/CustomError.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using Account = FakeVaultrixAccount;
using Settings = std::map<Setting::SettingKey, std::string>;

class ConnectorFactoryTest : public testing::LoginRoadFixture {
 protected:
  std::shared_ptr<VaultrixREST> build(const Domain& domain, Settings settings,
                                      bool registerRMC = false, int maxRetry = 3) {
    return run(Service::getConnector(domain, std::move(settings), false, maxRetry, registerRMC));
  }
  Settings account(Settings extra = {}) {
    Settings settings{{Setting::PROFILENAME, "alice"},
                      {Setting::SERVERURL, server.baseURL()},
                      {Setting::PASSWORD, "pw"}};
    settings.merge(extra);
    return settings;
  }
  static std::string failureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no failure";
  }

  FakeVaultrixServer server;
  FakeVaultrixAccount fakeAccount{server};
  Domain domain = [] {
    Domain made;
    made.set_id("x-coredata://factory/DbDomain/p1");
    made.set_name("app#0");
    return made;
  }();
};

struct SettingsCase {
  const char* name;
  Settings settings;
  int loginType;
  std::string password;
  ProxyInfo proxy;
};

class ConnectorSettingsTest : public ConnectorFactoryTest,
                              public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(ConnectorSettingsTest, FillsTheAccountAndProxyRecords) {
  const auto connector = build(domain, account(GetParam().settings));
  EXPECT_EQ(connector->serverI.url, server.baseURL());
  EXPECT_EQ(connector->serverI.userName, "alice");
  EXPECT_EQ(static_cast<int>(connector->serverI.loginType), GetParam().loginType);
  EXPECT_EQ(connector->serverI.password, GetParam().password);
  const ProxyInfo& proxy = connector->proxyI;
  const ProxyInfo& expected = GetParam().proxy;
  EXPECT_EQ(proxy.enabled, expected.enabled);
  EXPECT_EQ(proxy.url, expected.url);
  EXPECT_EQ(proxy.port, expected.port);
  EXPECT_EQ(proxy.userName, expected.userName);
  EXPECT_EQ(proxy.password, expected.password);
  EXPECT_TRUE(server.requests().empty());
}

ProxyInfo proxy(bool enabled, std::string url, std::int64_t port, std::string user = {},
                std::string password = {}) {
  ProxyInfo info;
  info.enabled = enabled;
  info.url = std::move(url);
  info.port = port;
  info.userName = std::move(user);
  info.password = std::move(password);
  return info;
}

const ProxyInfo kNoProxy = proxy(false, "", 0);

INSTANTIATE_TEST_SUITE_P(
    Settings, ConnectorSettingsTest,
    ::testing::Values(
        SettingsCase{"PasswordByDefault", {}, 0, "pw", kNoProxy},
        SettingsCase{"DeviceCodeWithoutCode", {{Setting::LOGINTYPE, "1"}}, 1, "", kNoProxy},
        SettingsCase{"DeviceCode",
                     {{Setting::LOGINTYPE, "1"}, {Setting::DEVAUTHCODE, "code"}},
                     1,
                     "code",
                     kNoProxy},
        SettingsCase{"LoginTypeNoNumber", {{Setting::LOGINTYPE, "abc"}}, 0, "pw", kNoProxy},
        SettingsCase{"LoginTypeUnknown", {{Setting::LOGINTYPE, "7"}}, 7, "pw", kNoProxy},
        SettingsCase{"LoginTypeSigned", {{Setting::LOGINTYPE, "+2"}}, 2, "pw", kNoProxy},
        SettingsCase{
            "ProxyTrueIsNoProxy", {{Setting::HAS_PROXY_ENABLED, "true"}}, 0, "pw", kNoProxy},
        SettingsCase{"ProxyYesIsNoProxy", {{Setting::HAS_PROXY_ENABLED, "yes"}}, 0, "pw", kNoProxy},
        SettingsCase{"ProxyWithoutHostOrPort",
                     {{Setting::HAS_PROXY_ENABLED, "1"}, {Setting::PROXY_SERVER_PORT, "abc"}},
                     0,
                     "pw",
                     proxy(true, ProxyInfo::placeholderHost, 0)},
        SettingsCase{"Proxy",
                     {{Setting::HAS_PROXY_ENABLED, "1"},
                      {Setting::PROXY_SERVER_URL, "proxy.example"},
                      {Setting::PROXY_SERVER_PORT, "8080"},
                      {Setting::PROXY_USERNAME, "bob"},
                      {Setting::PROXY_PASSWORD, "hunter2"}},
                     0,
                     "pw",
                     proxy(true, "proxy.example", 8080, "bob", "hunter2")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectorFactoryTest, TheStoredJarIsLoadedOrTheBuildFails) {
  EXPECT_EQ(build(domain, account())->cookieStorage->cookieCount(), 0u);
  const auto connector =
      build(domain, account({{Setting::COOKIES, Account::cookiesValue(9, "s0")}}));
  EXPECT_EQ(connector->cookieStorage->cookieGeneration(), 9);
  EXPECT_EQ(connector->cookieStorage->cookieCount(), 1u);

  EXPECT_NE(failureOf([&] { build(domain, account({{Setting::COOKIES, "[1"}})); }), "no failure");
  EXPECT_EQ(failureOf([&] { build(domain, {}); }), "Profile name not set");
  EXPECT_EQ(failureOf([&] {
              build(domain, {{Setting::PROFILENAME, "alice"}});
            }),
            "Server URL not set");
}

TEST_F(ConnectorFactoryTest, OnlySingleSignOnRegistersForRemoteManagement) {
  for (const char* loginType : {"0", "1", "7"}) {
    build(domain, account({{Setting::LOGINTYPE, loginType}}), true);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(log_.count("Registering device for RMC"), 0u);

  const auto signOn =
      account({{Setting::LOGINTYPE, "2"}, {Setting::COOKIES, Account::cookiesValue(1, "s0")}});
  build(domain, signOn, true);
  EXPECT_EQ(server.requestCount(Account::registrationPath), 1u);

  fakeAccount.sessionReply(Account::registrationPath,
                           testing::FakeReply::xml(commandReply("0", "refused")));
  EXPECT_EQ(failureOf([&] { build(domain, signOn, true, 0); }), "refused - result 0");
}

TEST_F(ConnectorFactoryTest, ARefusedConnectionIsStoredAsANetworkError) {
  int closedPort = 0;
  {
    FakeVaultrixServer gone;
    closedPort = gone.port();
  }
  const auto stored = addDomain("app#net");
  auto settings = account();
  settings[Setting::SERVERURL] = "https://127.0.0.1:" + std::to_string(closedPort);
  const auto connector = build(stored, settings, false, 0);
  EXPECT_ANY_THROW(run(connector->getSystemStatus()));

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (settingOf(stored, Setting::NETWORK_CONNECTION_ERROR) != "3" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(settingOf(stored, Setting::NETWORK_CONNECTION_ERROR), "3");
}

TEST_F(ConnectorFactoryTest, TheReauthenticationCallbackDoesNotKeepItsConnector) {
  auto connector = build(domain, account());
  const auto callback = connector->reauthenticateCallback;
  connector.reset();
  EXPECT_EQ(failureOf([&] { run(callback(0)); }),
            "Connector deinited in setReauthenticateCallback");
}

TEST_F(ConnectorFactoryTest, AnUnknownLoginTypeReauthenticatesLikeAPassword) {
  const auto stored = accountDomain(fakeAccount, static_cast<Setting::LoginType>(7),
                                    {{Setting::COOKIES, Account::cookiesValue(1, "expired")}});
  const auto connector = build(stored, settingsOf(stored));
  const std::string root;
  run(connector->listFilesForPath(root, FileSort::name, true, false));
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(server.requestCount(Account::registrationPath), 0u);
}

TEST_F(ConnectorFactoryTest, TheMachineIdentifierIsAUuid) {
  const std::string id = run(Service::getMachineUniqueId());
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[8], '-');
  EXPECT_EQ(id[14], '4');
}

}  // namespace
}  // namespace vx
