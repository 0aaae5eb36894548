// Time from a frame pushed by the fake server to its message at the channel's
// delegate through the WebSocket transport (TLS, armed reads, callback
// queue), to its hand-off to the service through a domain's channel client
// (parsing, logging, the ordered hand-off task), and to its message on a
// client's sync-change stream of a running backend (all of that, the
// domain's change list and the gRPC stream on the socket), beside a bare
// Beast wss client reading the same frame from the same kind of endpoint in
// the same run. Each reports its mean as the time and its
// median and 99th percentile as counters (microseconds). The log runs at
// info, the level a domain without LOG_LEVEL sets.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <stdlib.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "Backend/Push/SyncChangeHandOff.h"
#include "Backend/Push/WSConnectorsHolder.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/WebSocket/WebSocketTask.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"
#include "bench/LatencyCounters.h"
#include "bench/OneDomainStore.h"
#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"
#include "tests/fixtures/SeededMountedDomain.h"

namespace {

using vx::bench::plainSetting;
using vx::bench::runOnPool;

using Clock = std::chrono::steady_clock;
using vx::testing::FakeWebSocketEndpoint;

const std::string kFrame =
    R"({"data":{"event":{"event_id":"LOCK_FILE","event_timestamp":1714557600.5,)"
    R"("path":"/team/report.docx"}}})";

// Hands every message to the waiting benchmark loop and arms the next read.
class SignallingDelegate : public vx::WebSocketConnectionDelegate {
 public:
  void onConnected(vx::WebSocketConnection&) override { signal(); }
  void onDisconnected(vx::WebSocketConnection&, const std::optional<vx::PlatformError>&) override {}
  void onError(vx::WebSocketConnection&, const vx::PlatformError&) override {}
  void onMessage(vx::WebSocketConnection& connection, const std::string&) override {
    signal();
    connection.receive();
  }
  void onMessage(vx::WebSocketConnection& connection, const std::vector<std::uint8_t>&) override {
    connection.receive();
  }

  void waitForNext() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ > seen_; });
    ++seen_;
  }

 private:
  void signal() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t count_ = 0;
  std::uint64_t seen_ = 0;
};

// A closed connection ends on the worker threads; the process must not exit under it.
void awaitClosedConnections() {
  while (vx::WebSocketSessionTask::liveCount() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void BM_PushToDelegateThroughWebSocketTask(benchmark::State& state) {
  vx::HttpSession::setAdditionalCertificateAuthorityFile(vx::testing::FakeVaultrixServer::caFile());
  vx::setMinimumLogSeverity(vx::LogLevel::info);
  FakeWebSocketEndpoint endpoint;
  auto delegate = std::make_shared<SignallingDelegate>();
  auto task = vx::WebSocketTask::make({endpoint.url(), "bench-token"});
  task->setDelegate(delegate);
  task->start();
  delegate->waitForNext();
  endpoint.waitForAuthentication(0);
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto start = Clock::now();
    endpoint.pushText(kFrame);
    delegate->waitForNext();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    state.SetIterationTime(elapsed.count());
    latencies.push_back(elapsed.count() * 1e6);
  }
  vx::bench::reportPercentiles(state, latencies);
  task->closeSocket();
  task.reset();
  awaitClosedConnections();
}

void BM_PushToBareBeastRead(benchmark::State& state) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  FakeWebSocketEndpoint endpoint;
  asio::io_context io;
  asio::ssl::context tls(asio::ssl::context::tls_client);
  tls.load_verify_file(vx::testing::FakeVaultrixServer::caFile());
  tls.set_verify_mode(asio::ssl::verify_peer);
  beast::websocket::stream<beast::ssl_stream<asio::ip::tcp::socket>> stream(io, tls);
  asio::ip::tcp::resolver resolver(io);
  const std::string port = std::to_string(endpoint.port());
  asio::connect(beast::get_lowest_layer(stream), resolver.resolve("127.0.0.1", port));
  stream.next_layer().set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
  stream.next_layer().handshake(asio::ssl::stream_base::client);
  stream.handshake("127.0.0.1:" + port, "/ws");
  endpoint.waitForConnections(1);
  beast::flat_buffer buffer;
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto start = Clock::now();
    endpoint.pushText(kFrame);
    stream.read(buffer);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    buffer.consume(buffer.size());
    state.SetIterationTime(elapsed.count());
    latencies.push_back(elapsed.count() * 1e6);
  }
  vx::bench::reportPercentiles(state, latencies);
  beast::error_code ignored;
  stream.close(beast::websocket::close_code::going_away, ignored);
}

// Counts the hand-offs and lets the benchmark loop wait for the next one.
class HandOffSignal {
 public:
  void signal() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  void waitForNext() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ > seen_; });
    ++seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t count_ = 0;
  std::uint64_t seen_ = 0;
};

// A store with one domain of the fake server whose status has real-time
// events on; the server hands out the endpoint.
Domain realTimeDomain(vx::testing::FakeVaultrixServer& server) {
  const Domain domain = vx::bench::openOneDomainStore("bench-websocket").domain;
  std::vector<Setting> settings{plainSetting(Setting::PROFILENAME, "alice"),
                                plainSetting(Setting::SERVERURL, server.baseURL())};
  runOnPool(vx::Service::saveSettings(domain, settings));
  vx::VXSystemStatus status;
  status.realTimeEnabled = true;
  vx::SystemStatusHolder::shared().setSystemStatus(domain, status);
  return domain;
}

void BM_PushToSyncChangeHandOffThroughChannelClient(benchmark::State& state) {
  vx::HttpSession::setAdditionalCertificateAuthorityFile(vx::testing::FakeVaultrixServer::caFile());
  vx::setMinimumLogSeverity(vx::LogLevel::info);
  vx::testing::FakeVaultrixServer server;
  FakeWebSocketEndpoint endpoint;
  endpoint.serveRealTimeFor(server);
  const Domain domain = realTimeDomain(server);
  auto handedOff = std::make_shared<HandOffSignal>();
  vx::syncChangeHandOff() =
      [handedOff](Domain, std::optional<vx::EventDetails>) -> boost::asio::awaitable<void> {
    handedOff->signal();
    co_return;
  };
  runOnPool(vx::Service::startWebSocket(domain));
  endpoint.waitForAuthentication(0);
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto start = Clock::now();
    endpoint.pushText(kFrame);
    handedOff->waitForNext();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    state.SetIterationTime(elapsed.count());
    latencies.push_back(elapsed.count() * 1e6);
  }
  vx::bench::reportPercentiles(state, latencies);
  vx::WSConnectorsHolder::shared().client(domain)->webSocketConnection()->closeSocket();
  awaitClosedConnections();
}

// A backend child on a container with one mounted domain of the fake server
// whose status has real-time events on, and a client reading the domain's
// sync-change stream on its socket.
void BM_PushToSyncChangeClientThroughBackend(benchmark::State& state) {
  vx::testing::FakeVaultrixServer server;
  vx::testing::FakeVaultrixAccount account(server);
  account.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  server.reply("/core/getrmccommands", vx::testing::FakeReply::xml("<xml></xml>"));
  FakeWebSocketEndpoint endpoint;
  endpoint.serveRealTimeFor(server);
  vx::test::TemporaryFolder folder;
  const auto container = folder.path() / "container";
  std::filesystem::create_directories(container / "Preferences");
  vx::test::seedMountedDomain(container, {"app#0-1", server.baseURL()});
  const auto location = folder.path() / "socket-location";
  auto environment = vx::test::backendEnvironment(container);
  environment.push_back("CORVEXA_EXTRA_CA_FILE=" + vx::testing::FakeVaultrixServer::caFile());
  vx::test::BackendChild backend(
      VX_BACKEND_EXECUTABLE,
      std::vector<std::string>{"--test-mode", "true", "--socket-location-out", location.string()},
      environment);
  if (!backend.waitForLine("--startup finished--")) {
    state.SkipWithError("the backend did not start");
    return;
  }
  auto stub = Stelvo::NewStub(grpc::CreateChannel("unix:" + vx::test::readWholeFile(location),
                                                  grpc::InsecureChannelCredentials()));
  GetDomainsParams listing;
  listing.set_withnew(true);
  Domains domains;
  grpc::ClientContext listContext;
  if (!stub->GetDomains(&listContext, listing, &domains).ok() || domains.domains_size() != 1) {
    state.SkipWithError("the stored domain is not listed");
    return;
  }
  GetSyncChangeNotificationsParams request;
  *request.mutable_domain() = domains.domains(0);
  grpc::ClientContext streamContext;
  auto stream = stub->GetSyncChangeNotifications(&streamContext, request);
  GetSyncChangeNotificationsResult message;
  // The current list, then whatever the channel's start-up wakes.
  if (!stream->Read(&message) || !endpoint.waitForAuthentication(0)) {
    state.SkipWithError("no stream or no channel");
    return;
  }
  endpoint.pushText(kFrame);
  while (stream->Read(&message) && message.events_size() == 0) {
  }
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto start = Clock::now();
    endpoint.pushText(kFrame);
    while (stream->Read(&message) && message.events_size() == 0) {
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    state.SetIterationTime(elapsed.count());
    latencies.push_back(elapsed.count() * 1e6);
  }
  vx::bench::reportPercentiles(state, latencies);
  streamContext.TryCancel();
  stream->Finish();
}

BENCHMARK(BM_PushToBareBeastRead)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushToDelegateThroughWebSocketTask)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushToSyncChangeHandOffThroughChannelClient)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushToSyncChangeClientThroughBackend)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
