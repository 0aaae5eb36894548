// Round trips through the backend's gRPC dispatch (the Stelvo and StelvoMac
// providers with the unknown-method fallback) beside a bare gRPC server made
// from the generated Stelvo service alone, on unix sockets in the same run:
// Version answered at once on both, and AddEvent through the backend's call
// frame (its body a coroutine on the worker pool that queues the event), and
// GetSettings of one domain with 20 settings through the backend's real handler
// beside the bare server answering the same reply from memory, in rounds and in
// paired blocks.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoMacServiceProvider.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnknownMethodService.h"
#include "bench/LatencyCounters.h"
#include "bench/OneDomainStore.h"
#include "bench/PairedTimes.h"

namespace {

// Sends Settings messages back to back, one write in flight, until the client
// cancels; frees itself once gRPC is done with it.
class SettingsFlood : public grpc::ServerWriteReactor<Settings> {
 public:
  SettingsFlood() {
    Setting* setting = settings_.add_settings();
    setting->set_key(Setting::SERVERURL);
    setting->set_value("https://vaultrix.example.com");
    StartWrite(&settings_);
  }

  void OnWriteDone(bool ok) override {
    if (ok) {
      StartWrite(&settings_);
    } else {
      Finish(grpc::Status::OK);
    }
  }

  void OnDone() override { delete this; }

 private:
  Settings settings_;
};

// GetSettingsStream floods on either base.
template <class Base>
class FloodingService : public Base {
 public:
  grpc::ServerWriteReactor<Settings>* GetSettingsStream(
      grpc::CallbackServerContext* /*context*/, const GetSettingsParams* /*request*/) override {
    return new SettingsFlood();
  }
};

// A loaded store with one domain and its 20 settings, and the reply that
// GetSettings gives for it.
struct SettingsDomain {
  SettingsDomain() : store(vx::bench::openOneDomainStore("bench-rpc-settings")) {
    vx::platform::setSystemLog(std::make_shared<vx::bench::QuietLog>());
    vx::bench::runOnPool(vx::Service::saveSettings(store.domain, vx::bench::settingsOfOneDomain()));
    for (const auto& setting :
         vx::bench::runOnPool(vx::Service::getSettings(store.domain, false))) {
      *reply.add_settings() = setting;
    }
  }
  ~SettingsDomain() { std::filesystem::remove_all(store.container); }

  vx::bench::OneDomainStore store;
  Settings reply;
};

const SettingsDomain& settingsDomain() {
  static SettingsDomain made;
  return made;
}

// The bare server answers Version at once, as the backend's own Version does,
// and GetSettings with the domain's reply from memory.
class BareService : public FloodingService<Stelvo::CallbackService> {
 public:
  grpc::ServerUnaryReactor* GetSettings(grpc::CallbackServerContext* context,
                                        const GetSettingsParams* /*request*/,
                                        Settings* reply) override {
    *reply = settingsDomain().reply;
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }

  grpc::ServerUnaryReactor* Version(grpc::CallbackServerContext* context,
                                    const VersionParams* request, VersionResult* reply) override {
    reply->set_version(request->version() == 1 ? 1 : 0);
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }
};

// The backend's provider as it serves: its own Version, and AddEvent queueing
// on the event holder through the task-backed call frame.
using DispatchService = FloodingService<vx::StelvoServiceProvider>;

std::string socketPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("vx-bench-" + std::string(name) + "-" + std::to_string(::getpid()) + ".sock"))
      .string();
}

// A server and one client channel to it, kept for the whole run.
class BenchServer {
 public:
  explicit BenchServer(bool throughDispatch)
      : path_(socketPath(throughDispatch ? "dispatch" : "bare")) {
    grpc::ServerBuilder builder;
    builder.AddListeningPort("unix:" + path_, grpc::InsecureServerCredentials());
    if (throughDispatch) {
      builder.RegisterService(&provider_);
      builder.RegisterService(&macProvider_);
      builder.RegisterCallbackGenericService(&unknown_);
    } else {
      builder.RegisterService(&bare_);
    }
    server_ = builder.BuildAndStart();
    stub_ =
        Stelvo::NewStub(grpc::CreateChannel("unix:" + path_, grpc::InsecureChannelCredentials()));
  }

  ~BenchServer() {
    server_->Shutdown();
    std::filesystem::remove(path_);
  }

  Stelvo::Stub& stub() { return *stub_; }

 private:
  std::string path_;
  DispatchService provider_;
  vx::StelvoMacServiceProvider macProvider_;
  vx::UnknownMethodService unknown_;
  BareService bare_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

BenchServer& server(bool throughDispatch) {
  static BenchServer dispatch(true);
  static BenchServer bare(false);
  return throughDispatch ? dispatch : bare;
}

// Times each call of `roundTrip` (false: the call failed) with its p50 and p99.
template <class RoundTrip>
void timedRoundTrips(benchmark::State& state, RoundTrip roundTrip) {
  vx::bench::timeRoundTrips(state, roundTrip, "call failed");
}

void unaryRoundTrips(benchmark::State& state, bool throughDispatch) {
  Stelvo::Stub& stub = server(throughDispatch).stub();
  VersionParams request;
  request.set_version(1);
  timedRoundTrips(state, [&] {
    grpc::ClientContext context;
    VersionResult reply;
    return stub.Version(&context, request, &reply).ok() && reply.version() == 1;
  });
}

// GetSettings of the seeded domain; a call succeeds when it gets all its
// settings.
struct SeededGetSettings {
  SeededGetSettings() { *request.mutable_domain() = settingsDomain().store.domain; }

  bool call(Stelvo::Stub& stub) const {
    grpc::ClientContext context;
    Settings reply;
    return stub.GetSettings(&context, request, &reply).ok() && reply.settings_size() == expected;
  }

  GetSettingsParams request;
  int expected = settingsDomain().reply.settings_size();
};

void getSettingsRoundTrips(benchmark::State& state, bool throughDispatch) {
  Stelvo::Stub& stub = server(throughDispatch).stub();
  const SeededGetSettings getSettings;
  timedRoundTrips(state, [&] { return getSettings.call(stub); });
}

// Blocks of GetSettings calls through the handler and to the bare server,
// taken in turns: a round of a second on each side still meets the machine's
// drift (single rounds here range from 0.7 to 1.05 of each other), blocks do
// not. Blocks of hundreds, because the first calls after the other side's
// block are slower on both sides: blocks of 64 ran at half the rate of the
// single rows.
void pairedGetSettings(benchmark::State& state) {
  constexpr int kBlock = 512;
  using Clock = vx::bench::PairedTimes::Clock;
  const SeededGetSettings getSettings;
  const auto block = [&](Stelvo::Stub& stub) {
    for (int i = 0; i < kBlock; ++i) {
      if (!getSettings.call(stub)) return false;
    }
    return true;
  };
  vx::bench::PairedTimes times;
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool handled = block(server(true).stub());
    const auto between = Clock::now();
    const bool bare = block(server(false).stub());
    times.addTurn(start, between);
    if (!handled || !bare) {
      state.SkipWithError("call failed");
      return;
    }
  }
  times.report(state, "handler", "bare", "calls", static_cast<double>(state.iterations() * kBlock));
}

void taskBackedRoundTrips(benchmark::State& state) {
  Stelvo::Stub& stub = server(true).stub();
  SingleUiEvent request;
  request.mutable_domain()->set_id("bench");
  timedRoundTrips(state, [&] {
    grpc::ClientContext context;
    EmptyResult reply;
    return stub.AddEvent(&context, request, &reply).ok();
  });
}

void streamMessages(benchmark::State& state, bool throughDispatch) {
  Stelvo::Stub& stub = server(throughDispatch).stub();
  grpc::ClientContext context;
  GetSettingsParams request;
  request.mutable_domain()->set_id("bench");
  auto reader = stub.GetSettingsStream(&context, request);
  Settings message;
  for (auto _ : state) {
    if (!reader->Read(&message)) {
      state.SkipWithError("stream ended early");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  context.TryCancel();
  while (reader->Read(&message)) {
  }
  reader->Finish();
}

}  // namespace

// The two servers take turns, several rounds each, so that a burst of load on
// the machine falls on both sides alike; compare the medians of the rounds.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    for (bool throughDispatch : {true, false}) {
      const std::string side = throughDispatch ? "ThroughDispatch" : "BareServer";
      benchmark::RegisterBenchmark(("Unary" + side).c_str(), unaryRoundTrips, throughDispatch)
          ->UseRealTime()
          ->MinTime(1.0);
    }
    benchmark::RegisterBenchmark("TaskBackedUnaryThroughDispatch", taskBackedRoundTrips)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  for (int round = 0; round < kRounds; ++round) {
    for (bool throughDispatch : {true, false}) {
      const std::string side = throughDispatch ? "ThroughHandler" : "BareServer";
      benchmark::RegisterBenchmark(("UnaryGetSettings" + side).c_str(), getSettingsRoundTrips,
                                   throughDispatch)
          ->UseRealTime()
          ->MinTime(1.0);
    }
  }
  benchmark::RegisterBenchmark("PairedUnaryGetSettingsRatio", pairedGetSettings)
      ->UseRealTime()
      ->MinTime(5.0);
  for (int round = 0; round < kRounds; ++round) {
    for (bool throughDispatch : {true, false}) {
      const std::string side = throughDispatch ? "ThroughDispatch" : "BareServer";
      benchmark::RegisterBenchmark(("Stream" + side).c_str(), streamMessages, throughDispatch)
          ->UseRealTime()
          ->MinTime(1.0);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
