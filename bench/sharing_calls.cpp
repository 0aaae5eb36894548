// A queued sharing call (foreground slot, sharing retry loop, one request, the
// 47-field share read) beside a bare request of the same reply and its parse,
// eight calls in flight at once, against the fake server in the same run.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <future>
#include <memory>
#include <vector>

#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/VaultrixREST.h"
#include "Platform/Executors.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/SharingReplies.h"

namespace {

constexpr int kInFlight = 8;
const char* kPath = "/core/getshareforid";

vx::testing::FakeVaultrixServer& server() {
  static auto* fake = [] {
    auto* s = new vx::testing::FakeVaultrixServer();
    s->reply(kPath, vx::testing::shareReply());
    return s;
  }();
  return *fake;
}

std::shared_ptr<vx::VaultrixREST> makeClient() {
  vx::HttpSession::setAdditionalCertificateAuthorityFile(vx::testing::FakeVaultrixServer::caFile());
  vx::ServerInfo info;
  info.url = server().baseURL();
  // The sharing handlers build their clients with three retries.
  return std::make_shared<vx::VaultrixREST>(info, false, vx::ProxyInfo{}, 3);
}

boost::asio::awaitable<std::size_t> bareSendAndParse(std::shared_ptr<vx::VaultrixREST> client) {
  vx::VaultrixTargets target = vx::VaultrixTargets::getShareForId("s1");
  vx::HttpResponse response = co_await client->send(std::move(target));
  const pugi::xml_document document = vx::replytext::parseBody(response.body);
  co_return document.document_element() ? 1 : 0;
}

boost::asio::awaitable<std::size_t> queuedGetShareForId(std::shared_ptr<vx::VaultrixREST> client) {
  std::string shareId = "s1";
  vx::ShareResp share = co_await client->queuedGetShareForId(shareId);
  co_return share.shares ? share.shares->shareId.size() : 0;
}

using Call = boost::asio::awaitable<std::size_t> (*)(std::shared_ptr<vx::VaultrixREST>);

// Each iteration starts eight calls at once, the i-th on clients[i % size],
// and waits for all of them.
void runBatches(benchmark::State& state, Call call,
                const std::vector<std::shared_ptr<vx::VaultrixREST>>& clients) {
  for (auto _ : state) {
    std::vector<std::future<std::size_t>> calls;
    for (int i = 0; i < kInFlight; ++i) {
      calls.push_back(boost::asio::co_spawn(vx::platform::poolExecutor(),
                                            call(clients[i % clients.size()]),
                                            boost::asio::use_future));
    }
    for (auto& done : calls) {
      if (done.get() == 0) state.SkipWithError("unexpected reply");
    }
  }
  state.SetItemsProcessed(state.iterations() * kInFlight);
}

void BM_BareSendAndParse(benchmark::State& state) {
  runBatches(state, &bareSendAndParse, {makeClient()});
}

// One client: its foreground queue lets three of the eight through at a time.
void BM_QueuedGetShareForId(benchmark::State& state) {
  runBatches(state, &queuedGetShareForId, {makeClient()});
}

// One client per call, as the sharing handlers build them: no queue waits.
void BM_QueuedGetShareForIdOneClientEach(benchmark::State& state) {
  std::vector<std::shared_ptr<vx::VaultrixREST>> clients;
  for (int i = 0; i < kInFlight; ++i) clients.push_back(makeClient());
  runBatches(state, &queuedGetShareForId, clients);
}

BENCHMARK(BM_BareSendAndParse)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QueuedGetShareForId)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QueuedGetShareForIdOneClientEach)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
