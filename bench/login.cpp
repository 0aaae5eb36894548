// A Start-style domain login with a valid stored jar (settings read twice, a
// connector built twice, the root listing, the system status and the
// compatibility check) beside the same two requests on a bare client object
// made per iteration, against the fake server in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <filesystem>
#include <string>

#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/VaultrixREST.h"
#include "Platform/Executors.h"
#include "Platform/SystemLog.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace {

using vx::testing::FakeVaultrixAccount;

class QuietLog : public vx::platform::SystemLog {
 public:
  void write(vx::platform::SystemLogType, std::string_view) override {}
};

template <class T>
T run(boost::asio::awaitable<T> task) {
  return boost::asio::co_spawn(vx::platform::poolExecutor(), std::move(task),
                               boost::asio::use_future)
      .get();
}

Setting plain(Setting::SettingKey key, std::string value) {
  Setting setting;
  setting.set_key(key);
  setting.set_value(std::move(value));
  return setting;
}

// A store with one signed-in domain of an account on the fake server.
struct LoginSetup {
  LoginSetup() : account(server) {
    char pattern[] = "/tmp/bench-login-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    const std::filesystem::path container = pattern;
    ::setenv("CORVEXA_CONTAINER_DIR", container.c_str(), 1);
    vx::HttpSession::setAdditionalCertificateAuthorityFile(
        vx::testing::FakeVaultrixServer::caFile());
    vx::platform::setSystemLog(std::make_shared<QuietLog>());
    vx::platform::MainQueue::startBackgroundThread();
    vx::loadPersistentContainer(container / vx::platform::DomainModel::storeFileName);
    vx::setFileProviderDomainManager(vx::platform::FileProviderDomainManager::open(
        container / vx::platform::FileProviderDomainManager::registryFileName));
    auto insert = [](vx::platform::DomainModelContext& context) {
      auto record = context.insertDomain("app#0", 0);
      context.save();
      return record;
    };
    const auto record = run(vx::persistentContainer()->perform(insert));
    domain.set_id(vx::Service::domainId(record));
    domain.set_name(record.name);
    cookies = FakeVaultrixAccount::cookiesValue(1, account.session());
    std::vector<Setting> settings{plain(Setting::PROFILENAME, "alice"),
                                  plain(Setting::SERVERURL, server.baseURL()),
                                  plain(Setting::PASSWORD, "pw-1"), plain(Setting::RMCID, "rmc-1"),
                                  plain(Setting::COOKIES, cookies)};
    run(vx::Service::saveSettings(domain, settings));
  }

  vx::testing::FakeVaultrixServer server;
  FakeVaultrixAccount account;
  Domain domain;
  std::string cookies;
};

LoginSetup& setup() {
  static auto* made = new LoginSetup();
  return *made;
}

void BM_StartLoginWithValidJar(benchmark::State& state) {
  const LoginSetup& login = setup();
  for (auto _ : state) {
    const auto outcome = run(vx::Service::loginDomainQueued(login.domain, std::nullopt, true));
    if (outcome.status != StartResults::OK) state.SkipWithError("login failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StartLoginWithValidJar)->UseRealTime();

boost::asio::awaitable<int> listAndFetchStatus(std::string serverURL, std::string cookies) {
  vx::ServerInfo info;
  info.url = std::move(serverURL);
  info.userName = "alice";
  auto client = std::make_shared<vx::VaultrixREST>(info, false, vx::ProxyInfo{}, 3);
  client->cookieStorage->load(cookies);
  const std::string root;
  auto listing = client->listFilesForPath(root, vx::FileSort::name, true, false);
  co_await std::move(listing);
  const auto status = co_await client->getSystemStatus();
  co_return status.displayName.empty() ? 0 : 1;
}

void BM_BareClientListingAndStatus(benchmark::State& state) {
  const LoginSetup& login = setup();
  const std::string url = login.server.baseURL();
  for (auto _ : state) {
    if (run(listAndFetchStatus(url, login.cookies)) != 1) state.SkipWithError("requests failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareClientListingAndStatus)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
