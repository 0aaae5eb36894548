// The backend as a child process under load: 50 client threads calling
// GetSettings, SetSettings and GetDomains for 60 s beside 1,000 parked
// settings streams of another domain (p50 and p99 per method, failed calls,
// the child's resident memory every 5 s), and 10,000 connect-and-leave
// cycles of each wakeable stream, each followed by a wake-up (the resident
// memory before and after).
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/LatencyCounters.h"
#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/SeededDomain.h"
#include "tests/fixtures/SettingsLoad.h"
#include "tests/fixtures/StreamCycles.h"
#include "tests/fixtures/StreamReaders.h"

namespace {

namespace fs = std::filesystem;

const fs::path backendExecutable = VX_BACKEND_EXECUTABLE;
constexpr int kClientThreads = 50;
constexpr auto kLoadDuration = std::chrono::seconds(60);
constexpr int kParkedStreams = 1000;
constexpr int kCycles = 10000;
// The allocator and the pools settle within the first two thousand cycles.
constexpr int kWarmUpCycles = 2000;

// The backend on a container with two seeded domains: one that the load
// works on, one whose streams stay parked.
struct LoadedBackend {
  vx::test::TemporaryFolder folder;
  fs::path container = folder.path() / "container";
  Domain worked;
  Domain parked;
  std::unique_ptr<vx::test::BackendChild> child;
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<Stelvo::Stub> stub;

  bool start() {
    fs::create_directories(container);
    worked.set_name("app#0-1");
    worked.set_id(vx::test::seedDomain(container, worked.name()));
    parked.set_name("app#0-2");
    parked.set_id(vx::test::seedDomain(container, parked.name()));
    const fs::path location = folder.path() / "socket-location";
    child = std::make_unique<vx::test::BackendChild>(
        backendExecutable, container,
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location.string()});
    if (!child->waitForLine("--startup finished--")) return false;
    channel = grpc::CreateChannel("unix:" + vx::test::readWholeFile(location),
                                  grpc::InsecureChannelCredentials());
    stub = Stelvo::NewStub(channel);
    return true;
  }
};

void BM_SettingsLoadBesideParkedStreams(benchmark::State& state) {
  LoadedBackend backend;
  if (!backend.start()) {
    state.SkipWithError("the backend did not start");
    return;
  }
  vx::test::StreamArrivals arrivals;
  std::vector<std::unique_ptr<vx::test::SettingsStreamReader>> readers;
  for (int i = 0; i < kParkedStreams; ++i) {
    readers.push_back(
        std::make_unique<vx::test::SettingsStreamReader>(*backend.stub, backend.parked, arrivals));
  }
  if (!arrivals.waitForTotal(kParkedStreams)) {
    state.SkipWithError("the parked streams did not open");
    for (auto& reader : readers) reader.release();
    return;
  }
  for (auto _ : state) {
    std::vector<double> curve;
    const auto sample = [&] {
      curve.push_back(backend.child->residentKiB());
    };
    sample();
    auto load = vx::test::runSettingsLoad(backend.channel, backend.worked, kClientThreads,
                                          kLoadDuration, sample);
    state.counters["failed_calls"] = static_cast<double>(load.failures);
    for (auto& [method, samples] : load.microseconds) {
      state.counters[method + "_calls"] = static_cast<double>(samples.size());
      state.counters[method + "_p50_us"] = vx::bench::percentile(samples, 0.50);
      state.counters[method + "_p99_us"] = vx::bench::percentile(samples, 0.99);
    }
    std::fprintf(stderr, "resident memory of the backend (KiB), once a second:");
    for (std::size_t i = 0; i < curve.size(); ++i) {
      std::fprintf(stderr, "%s%.0f", i % 10 == 0 ? "\n  " : " ", curve[i]);
      if (i % 5 == 0) state.counters["rss_t" + std::to_string(i) + "s_KiB"] = curve[i];
    }
    std::fprintf(stderr, "\n");
    if (load.failures != 0) std::fprintf(stderr, "first failure: %s\n", load.firstFailure.c_str());
  }
  for (const auto& reader : readers) reader->cancel();
  if (!arrivals.waitForEnded(kParkedStreams)) {
    for (auto& reader : readers) reader.release();
  }
}
BENCHMARK(BM_SettingsLoadBesideParkedStreams)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StreamConnectAndLeaveCycles(benchmark::State& state) {
  LoadedBackend backend;
  if (!backend.start()) {
    state.SkipWithError("the backend did not start");
    return;
  }
  for (auto _ : state) {
    for (const auto& kind : vx::test::wakeableStreamKinds()) {
      // A warm-up lets the pools and the allocator reach their working size.
      for (int i = 0; i < kWarmUpCycles; ++i) {
        kind.openReadAndLeave(*backend.stub, backend.worked);
        kind.wake(*backend.stub, backend.worked);
      }
      const double before = backend.child->residentKiB();
      for (int i = 0; i < kCycles; ++i) {
        if (!kind.openReadAndLeave(*backend.stub, backend.worked) ||
            !kind.wake(*backend.stub, backend.worked)) {
          state.SkipWithError("a cycle failed");
          return;
        }
      }
      kind.wake(*backend.stub, backend.worked);
      const double after = backend.child->residentKiB();
      state.counters[kind.name + "_rss_before_KiB"] = before;
      state.counters[kind.name + "_rss_after_KiB"] = after;
    }
  }
}
BENCHMARK(BM_StreamConnectAndLeaveCycles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
