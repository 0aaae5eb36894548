// The File Provider extension's side of a FileInfo, measured against the fake
// extension on a unix socket: Version plus FileInfo on a fresh channel and
// FileInfo on a kept channel, both sent straight from the benchmark, beside
// the backend's own client doing Version plus FileInfo on a fresh channel with
// its completions handed through the server's event loop, and beside
// FileInfoMac sent to the built backend, which finds the domain, opens its
// link to the same fake and makes both calls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Extension/RpcProviderClient.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Platform/Executors.h"
#include "Platform/FileProviderDomainManager.h"
#include "bench/LatencyCounters.h"
#include "stelvo_mac.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeRpcProviderServer.h"
#include "tests/fixtures/SeededDomain.h"

namespace {

constexpr const char* kPath = "/Projects/report.pdf";

constexpr const char* kDomainName = "bench#0-1";

// A container holding one domain that the File Provider registry lists as
// mounted: its extension's socket is the slot after "#" in the container.
const std::filesystem::path& container() {
  static auto* folder = new vx::test::TemporaryFolder();
  static const std::filesystem::path path = [] {
    const auto made = folder->path() / "container";
    std::filesystem::create_directories(made);
    vx::test::seedDomain(made, kDomainName);
    vx::platform::FileProviderDomainManager::open(
        made / vx::platform::FileProviderDomainManager::registryFileName)
        ->addDomain({kDomainName, "bench"});
    return made;
  }();
  return path;
}

vx::testing::FakeRpcProviderServer& provider() {
  static auto* fake = [] {
    auto* made = new vx::testing::FakeRpcProviderServer(container() / "0-1");
    ProviderFileInfoResult info;
    info.set_directlinksset(true);
    info.set_datasyncable(true);
    made->answerFileInfo(kPath, info);
    return made;
  }();
  return *fake;
}

std::string socketPath() {
  return provider().socketPath().string();
}

// Runs `once` per iteration; it answers false when the round trip failed.
template <class Once>
void measure(benchmark::State& state, Once once) {
  vx::bench::timeRoundTrips(state, once, "round trip failed");
}

bool versionThenFileInfo(RpcProvider::Stub& stub) {
  ProviderVersionParams versionRequest;
  versionRequest.set_version(1);
  ProviderVersionResult version;
  grpc::ClientContext versionContext;
  if (!stub.Version(&versionContext, versionRequest, &version).ok() || version.version() != 1) {
    return false;
  }
  ProviderFileInfoParams request;
  request.set_path(kPath);
  ProviderFileInfoResult reply;
  grpc::ClientContext context;
  return stub.FileInfo(&context, request, &reply).ok() && reply.directlinksset();
}

void versionAndFileInfoOnFreshChannel(benchmark::State& state) {
  measure(state, [] {
    auto stub = RpcProvider::NewStub(vx::RpcProviderClient::channelTo(socketPath()));
    return versionThenFileInfo(*stub);
  });
}

void fileInfoOnKeptChannel(benchmark::State& state) {
  auto stub = RpcProvider::NewStub(vx::RpcProviderClient::channelTo(socketPath()));
  if (!versionThenFileInfo(*stub)) {
    state.SkipWithError("kept channel failed");
    return;
  }
  measure(state, [&stub] {
    ProviderFileInfoParams request;
    request.set_path(kPath);
    ProviderFileInfoResult reply;
    grpc::ClientContext context;
    return stub->FileInfo(&context, request, &reply).ok() && reply.directlinksset();
  });
}

boost::asio::awaitable<bool> clientVersionThenFileInfo() {
  const auto eventLoop = vx::ServerEventLoopGroup::executor();
  vx::RpcProviderClient client(vx::RpcProviderClient::channelTo(socketPath()), *eventLoop);
  ProviderVersionParams versionRequest;
  versionRequest.set_version(1);
  auto handshake = client.version(versionRequest);
  const auto version = co_await std::move(handshake);
  ProviderFileInfoParams request;
  request.set_path(kPath);
  auto call = client.fileInfo(request);
  const auto reply = co_await std::move(call);
  co_return version.version() == 1 && reply.directlinksset();
}

void linkClientVersionAndFileInfo(benchmark::State& state) {
  measure(state, [] {
    return boost::asio::co_spawn(vx::platform::poolExecutor(), clientVersionThenFileInfo(),
                                 boost::asio::use_future)
        .get();
  });
}

// The built backend on the container, and its StelvoMac client.
struct BackendUnderTest {
  std::unique_ptr<vx::test::BackendChild> child;
  std::unique_ptr<StelvoMac::Stub> stub;
};

BackendUnderTest& backend() {
  static auto* made = [] {
    auto* started = new BackendUnderTest();
    const auto location = container().parent_path() / "socket-location";
    started->child = std::make_unique<vx::test::BackendChild>(
        VX_BACKEND_EXECUTABLE, container(),
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location.string()});
    if (started->child->waitForLine("--startup finished--")) {
      const auto socket = vx::test::readWholeFile(location);
      started->stub = StelvoMac::NewStub(
          grpc::CreateChannel("unix:" + socket, grpc::InsecureChannelCredentials()));
    }
    return started;
  }();
  return *made;
}

void fileInfoMacThroughTheBackend(benchmark::State& state) {
  auto* stub = backend().stub.get();
  if (stub == nullptr) {
    state.SkipWithError("the backend did not start");
    return;
  }
  measure(state, [stub] {
    FileInfoMacParams request;
    request.mutable_domain()->set_name(kDomainName);
    request.set_path(kPath);
    FileInfoMacResult reply;
    grpc::ClientContext context;
    return stub->FileInfoMac(&context, request, &reply).ok() && reply.directlink();
  });
}

}  // namespace

// The sides take turns, several rounds each, so that a burst of load on the
// machine falls on all of them alike; compare the medians of the rounds.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vx::ServerEventLoopGroup::start();
  provider();
  backend();
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark("VersionAndFileInfoFreshChannel", versionAndFileInfoOnFreshChannel)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("FileInfoKeptChannel", fileInfoOnKeptChannel)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("LinkClientVersionAndFileInfo", linkClientVersionAndFileInfo)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("FileInfoMacThroughBackend", fileInfoMacThroughTheBackend)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  backend().child.reset();
  provider().stop();
  vx::ServerEventLoopGroup::shutdownGracefully();
  std::filesystem::remove_all(container().parent_path());
  return 0;
}
