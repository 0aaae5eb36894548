// A thousand parked streams, held by the backend as a child process and by a
// bare gRPC server process (its reactors parked on one waiter, a fixed message
// when woken), in the same run: the server's resident memory per parked
// stream, and the time from one wake-up to the message of the last of the
// thousand streams, each wake-up waiting for all of them. The settings streams
// of one domain are woken by a SetSettings, the event streams (a thousand ids)
// by SIGUSR1, which queues a RESTART_APP event for every id.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BareStelvoServer.h"
#include "bench/LatencyCounters.h"
#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/SeededDomain.h"
#include "tests/fixtures/StreamReaders.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStreams = 1000;
const fs::path backendExecutable = VX_BACKEND_EXECUTABLE;

using Arrivals = vx::test::StreamArrivals;
template <class Params, class Message>
using StreamReader = vx::test::StreamReader<Params, Message>;

// What one kind of stream needs from the benchmark: how a thousand open and
// get their first message, and what wakes them all.
class StreamKind {
 public:
  virtual ~StreamKind() = default;
  // Opens the streams; the server's first message to each counts on `arrivals`.
  virtual void open(Arrivals& arrivals) = 0;
  // Whether the wake-up reached the server.
  virtual bool wakeAll(long round) = 0;
  virtual bool everyStreamHas(long messages) const = 0;
  virtual void cancelAll() = 0;
  // Leaves the readers to gRPC, which has not finished with them.
  virtual void abandon() = 0;
  virtual void forget() = 0;
};

template <class Params, class Message>
class ReadersOf : public StreamKind {
 public:
  using Reader = StreamReader<Params, Message>;
  bool everyStreamHas(long messages) const override {
    for (const auto& reader : readers_) {
      if (reader->received() != messages) return false;
    }
    return true;
  }
  void cancelAll() override {
    for (const auto& reader : readers_) reader->cancel();
  }
  void abandon() override {
    for (auto& reader : readers_) reader.release();
    readers_.clear();
  }
  void forget() override { readers_.clear(); }

 protected:
  std::vector<std::unique_ptr<Reader>> readers_;
};

class SettingsStreams : public ReadersOf<GetSettingsParams, Settings> {
 public:
  SettingsStreams(Stelvo::Stub& stub, Domain domain) : stub_(stub), domain_(std::move(domain)) {}
  void open(Arrivals& arrivals) override {
    GetSettingsParams request;
    *request.mutable_domain() = domain_;
    for (int i = 0; i < kStreams; ++i) {
      readers_.push_back(std::make_unique<Reader>(
          stub_, &Stelvo::Stub::async_interface::GetSettingsStream, request, arrivals));
    }
  }
  bool wakeAll(long round) override {
    SetSettingsParams write;
    *write.mutable_domain() = domain_;
    Setting* setting = write.add_settings();
    setting->set_key(Setting::PROFILENAME);
    setting->set_value("profile " + std::to_string(round));
    grpc::ClientContext context;
    EmptyResult reply;
    return stub_.SetSettings(&context, write, &reply).ok();
  }

 private:
  Stelvo::Stub& stub_;
  Domain domain_;
};

// A thousand ids, one stream each. The backend sends nothing until an event
// is queued, so one event per id tells that each stream is parked; the bare
// server writes a first message of its own.
class EventStreams : public ReadersOf<GetEventParams, SingleUiEvent> {
 public:
  EventStreams(Stelvo::Stub& stub, const vx::test::BackendChild& server, bool throughBackend)
      : stub_(stub), server_(server), throughBackend_(throughBackend) {}
  void open(Arrivals& arrivals) override {
    for (int i = 0; i < kStreams; ++i) {
      GetEventParams request;
      request.mutable_domain()->set_id("events-" + std::to_string(i));
      readers_.push_back(std::make_unique<Reader>(stub_, &Stelvo::Stub::async_interface::GetEvent,
                                                  std::move(request), arrivals));
    }
    if (!throughBackend_) return;
    for (int i = 0; i < kStreams; ++i) {
      SingleUiEvent event;
      event.set_eventtype(SingleUiEvent::SYNC_STARTED);
      event.mutable_domain()->set_id("events-" + std::to_string(i));
      grpc::ClientContext context;
      EmptyResult reply;
      stub_.AddEvent(&context, event, &reply);
    }
  }
  bool wakeAll(long) override {
    server_.sendSignal(SIGUSR1);
    return true;
  }

 private:
  Stelvo::Stub& stub_;
  const vx::test::BackendChild& server_;
  bool throughBackend_;
};

enum class Kind { settings, events };

// One server process, the thousand streams on it, and the wake-ups.
void parkedStreams(benchmark::State& state, Kind kind, bool throughBackend) {
  vx::test::TemporaryFolder folder;
  const fs::path container = folder.path() / "container";
  fs::create_directories(container);
  Domain domain;
  domain.set_name("app#0-1");
  std::unique_ptr<vx::test::BackendChild> child;
  std::string socketPath;
  if (throughBackend) {
    domain.set_id(vx::test::seedDomain(container, domain.name()));
    const fs::path location = folder.path() / "socket-location";
    child = std::make_unique<vx::test::BackendChild>(
        backendExecutable, container,
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location.string()});
    if (!child->waitForLine("--startup finished--")) {
      state.SkipWithError("the backend did not start");
      return;
    }
    socketPath = vx::test::readWholeFile(location);
  } else {
    domain.set_id("bare-domain");
    socketPath = (folder.path() / "bare.sock").string();
    child = std::make_unique<vx::test::BackendChild>(
        fs::read_symlink("/proc/self/exe"),
        std::vector<std::string>{vx::bench::bareServerOption, socketPath},
        vx::test::environmentWithout({}, {}));
    if (!child->waitForLine(vx::bench::bareServerListening)) {
      state.SkipWithError("the bare server did not start");
      return;
    }
  }
  auto channel = grpc::CreateChannel("unix:" + socketPath, grpc::InsecureChannelCredentials());
  auto stub = Stelvo::NewStub(channel);
  std::unique_ptr<StreamKind> streams;
  if (kind == Kind::settings) {
    streams = std::make_unique<SettingsStreams>(*stub, domain);
  } else {
    streams = std::make_unique<EventStreams>(*stub, *child, throughBackend);
  }
  const double before = child->residentKiB();

  Arrivals arrivals;
  streams->open(arrivals);
  if (!arrivals.waitForTotal(kStreams)) {
    const std::string failure = "only " + std::to_string(arrivals.total()) + " of " +
                                std::to_string(kStreams) + " streams got their first message";
    state.SkipWithError(failure.c_str());
    streams->abandon();
    return;
  }
  const double after = child->residentKiB();

  std::vector<double> micros;
  long round = 1;
  bool exact = true;
  for (auto _ : state) {
    const long mark = arrivals.total() + kStreams;
    const auto start = std::chrono::steady_clock::now();
    if (!streams->wakeAll(round) || !arrivals.waitForTotal(mark)) {
      state.SkipWithError("a wake-up did not reach every stream");
      break;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    ++round;
    exact = exact && streams->everyStreamHas(round);
  }
  vx::bench::reportPercentiles(state, micros);
  state.counters["rss_per_stream_KiB"] = (after - before) / kStreams;
  state.counters["rss_before_KiB"] = before;
  state.counters["rss_after_KiB"] = after;
  state.counters["every_stream_once_per_write"] = exact ? 1 : 0;

  // The clients leave; the next wake-up lets the server drop what is left.
  streams->cancelAll();
  const bool allEnded = arrivals.waitForEnded(kStreams);
  streams->wakeAll(round);
  state.counters["streams_ended"] = allEnded ? 1 : 0;
  // A reader gRPC has not finished with must outlive the run.
  if (!allEnded) {
    streams->abandon();
    return;
  }
  streams->forget();

  // A second thousand on the memory the first left behind: the server grows
  // again by a full thousand only if it still holds the first.
  const double afterCancel = child->residentKiB();
  Arrivals second;
  streams->open(second);
  const bool secondOpened = second.waitForTotal(kStreams);
  state.counters["rss_after_cancel_KiB"] = afterCancel;
  state.counters["rss_per_stream_second_thousand_KiB"] =
      (child->residentKiB() - afterCancel) / kStreams;
  streams->cancelAll();
  if (!secondOpened || !second.waitForEnded(kStreams)) streams->abandon();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], vx::bench::bareServerOption) == 0) {
    vx::bench::runBareServer(argv[2]);
  }
  benchmark::Initialize(&argc, argv);
  const std::pair<Kind, const char*> kinds[] = {{Kind::settings, "ParkedSettingsStreams"},
                                                {Kind::events, "ParkedEventStreams"}};
  for (const auto& [kind, name] : kinds) {
    for (bool throughBackend : {true, false}) {
      const std::string label = std::string(name) + (throughBackend ? "Backend" : "BareServer");
      benchmark::RegisterBenchmark(label.c_str(), parkedStreams, kind, throughBackend)
          ->UseRealTime()
          ->Iterations(200)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
