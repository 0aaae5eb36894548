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
#include "bench/OneDomainStore.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace {

using vx::bench::plainSetting;
using vx::bench::runOnPool;

using vx::testing::FakeVaultrixAccount;

// A store with one signed-in domain of an account on the fake server.
struct LoginSetup {
  LoginSetup() : account(server) {
    vx::HttpSession::setAdditionalCertificateAuthorityFile(
        vx::testing::FakeVaultrixServer::caFile());
    vx::platform::setSystemLog(std::make_shared<vx::bench::QuietLog>());
    domain = vx::bench::openOneDomainStore("bench-login").domain;
    cookies = FakeVaultrixAccount::cookiesValue(1, account.session());
    std::vector<Setting> settings{
        plainSetting(Setting::PROFILENAME, "alice"),
        plainSetting(Setting::SERVERURL, server.baseURL()), plainSetting(Setting::PASSWORD, "pw-1"),
        plainSetting(Setting::RMCID, "rmc-1"), plainSetting(Setting::COOKIES, cookies)};
    runOnPool(vx::Service::saveSettings(domain, settings));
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
    const auto outcome =
        runOnPool(vx::Service::loginDomainQueued(login.domain, std::nullopt, true));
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
    if (runOnPool(listAndFetchStatus(url, login.cookies)) != 1)
      state.SkipWithError("requests failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareClientListingAndStatus)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
