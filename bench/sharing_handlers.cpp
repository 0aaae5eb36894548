// GetShareForId through the backend's socket (the domain's settings read, a
// new client object and TLS connection, the request, the 47-field share read
// and its conversion) beside the in-process queued call on a new client object
// per call, against the same fake server in the same run, with 1 and 16 calls
// in flight. Items per second are calls per second.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/VaultrixREST.h"
#include "bench/OneDomainStore.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/SharingReplies.h"

namespace {

const char* kPath = "/core/getshareforid";

// Both benchmarks share this one instance, so the socket path and the in-process path meet the
// same fake server and the same canned reply.
struct Setup {
  vx::testing::FakeVaultrixServer server;
  vx::bench::OneDomainStore store;
  vx::StelvoServiceProvider provider;
  std::unique_ptr<grpc::Server> grpcServer;
  std::unique_ptr<Stelvo::Stub> stub;

  Setup() : store(vx::bench::openOneDomainStore("sharing-handlers")) {
    vx::platform::setSystemLog(std::make_shared<vx::bench::QuietLog>());
    vx::setMinimumLogSeverity(vx::LogLevel::error);
    // A static call, so it covers the clients that the handlers build as well as those of
    // queuedOnANewClient, since both run in this process.
    vx::HttpSession::setAdditionalCertificateAuthorityFile(
        vx::testing::FakeVaultrixServer::caFile());
    server.reply(kPath, vx::testing::shareReply());
    // The handler gets its server address from the domain's stored settings, so SERVERURL has to
    // name the fake server before the first call on the socket.
    std::vector<Setting> settings{vx::bench::plainSetting(Setting::PROFILENAME, "alice"),
                                  vx::bench::plainSetting(Setting::SERVERURL, server.baseURL()),
                                  vx::bench::plainSetting(Setting::PASSWORD, "pw")};
    vx::bench::runOnPool(vx::Service::saveSettings(store.domain, settings));
    const std::string socket = (store.container / "s").string();
    grpc::ServerBuilder builder;
    builder.AddListeningPort("unix:" + socket, grpc::InsecureServerCredentials());
    // gRPC keeps only a pointer to the provider, which therefore has to live as long as the server
    // does.
    builder.RegisterService(&provider);
    grpcServer = builder.BuildAndStart();
    stub =
        Stelvo::NewStub(grpc::CreateChannel("unix:" + socket, grpc::InsecureChannelCredentials()));
  }
};

Setup& setup() {
  // Built on the first call and never destroyed, so no server is torn down during static
  // destruction at exit.
  static auto* made = new Setup();
  return *made;
}

// One GetShareForId on the socket; the future holds whether it succeeded.
std::future<bool> throughSocket() {
  struct Call {
    grpc::ClientContext context;
    GetShareForIdParams request;
    GetShareForIdResult reply;
    std::promise<bool> done;
  };
  // gRPC works on the context, request and reply until the callback runs, long after this function
  // has returned. The callback's copy of the pointer keeps them alive until then.
  auto call = std::make_shared<Call>();
  *call->request.mutable_domain() = setup().store.domain;
  call->request.set_shareid("s1");
  auto result = call->done.get_future();
  setup().stub->async()->GetShareForId(
      &call->context, &call->request, &call->reply, [call](grpc::Status status) {
        // A failed call sets false instead of leaving the promise unset, so the waiting get()
        // always returns.
        call->done.set_value(status.ok() && call->reply.share_size() == 1);
      });
  return result;
}

boost::asio::awaitable<bool> queuedOnANewClient() {
  vx::ServerInfo info;
  info.url = setup().server.baseURL();
  // A client per call also means a foreground queue per call, so 16 calls in flight do not wait
  // for each other's slots. The coroutine frame holds the client until the awaited read is done.
  auto client = std::make_shared<vx::VaultrixREST>(info, false, vx::ProxyInfo{}, 3);
  std::string shareId = "s1";
  auto read = client->queuedGetShareForId(std::move(shareId));
  const vx::ShareResp share = co_await std::move(read);
  co_return share.shares.has_value();
}

std::future<bool> inProcess() {
  return boost::asio::co_spawn(vx::platform::poolExecutor(), queuedOnANewClient(),
                               boost::asio::use_future);
}

void runBatches(benchmark::State& state, std::future<bool> (*start)()) {
  // Builds the servers and the store before the timed loop; otherwise the first start() would pay
  // for them.
  setup();
  const auto inFlight = state.range(0);
  for (auto _ : state) {
    std::vector<std::future<bool>> calls;
    for (int i = 0; i < inFlight; ++i) calls.push_back(start());
    for (auto& done : calls) {
      // The loop goes on after a failure, so every started call is finished before the batch ends.
      if (!done.get()) state.SkipWithError("unexpected reply");
    }
  }
  // With 16 in flight, 100 iterations count as 1,600 items.
  state.SetItemsProcessed(state.iterations() * inFlight);
}

void BM_GetShareForIdThroughSocket(benchmark::State& state) {
  runBatches(state, &throughSocket);
}
void BM_QueuedGetShareForIdInProcess(benchmark::State& state) {
  runBatches(state, &inProcess);
}

// The calls run on other threads, so the rate is taken from wall time, not from the CPU time of
// the waiting thread.
BENCHMARK(BM_GetShareForIdThroughSocket)->Arg(1)->Arg(16)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QueuedGetShareForIdInProcess)->Arg(1)->Arg(16)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
