// A thousand parked settings streams of one domain, held by the backend as a
// child process and by a bare gRPC server process (its reactors parked on one
// waiter, a fixed message when woken), in the same run: the server's resident
// memory per parked stream, and the time from one SetSettings to the message
// of the last of the thousand streams, each write waiting for all of them.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/DomainModel.h"
#include "Platform/Executors.h"
#include "bench/LatencyCounters.h"
#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/SettingsStreamReaders.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStreams = 1000;
const fs::path backendExecutable = VX_BACKEND_EXECUTABLE;

// The bare server: every stream writes one fixed message when it starts and
// one more at each wake-up; SetSettings wakes them all.
class ParkedStreams {
 public:
  // One write in flight; wake-ups meanwhile are owed and written after it.
  class Reactor : public grpc::ServerWriteReactor<Settings> {
   public:
    Reactor(ParkedStreams& owner, const Settings& message) : owner_(owner), message_(message) {
      owed_ = 1;
      inFlight_ = true;
      StartWrite(&message_);
    }
    void wake() {
      {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        ++owed_;
        if (inFlight_) return;
        inFlight_ = true;
      }
      StartWrite(&message_);
    }
    void OnWriteDone(bool ok) override {
      bool next = false;
      bool finish = false;
      {
        std::lock_guard lock(mutex_);
        --owed_;
        inFlight_ = false;
        if (!ok || cancelled_) {
          finish = !finished_;
          finished_ = true;
        } else if (owed_ > 0) {
          next = inFlight_ = true;
        }
      }
      if (finish) Finish(grpc::Status::CANCELLED);
      if (next) StartWrite(&message_);
    }
    void OnCancel() override {
      bool finish = false;
      {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (!inFlight_ && !finished_) finish = finished_ = true;
      }
      if (finish) Finish(grpc::Status::CANCELLED);
    }
    void OnDone() override {
      owner_.forget(this);
      delete this;
    }

   private:
    ParkedStreams& owner_;
    const Settings& message_;
    std::mutex mutex_;
    int owed_ = 0;
    bool inFlight_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
  };

  ParkedStreams() {
    Setting* setting = message_.add_settings();
    setting->set_key(Setting::PROFILENAME);
    setting->set_value("parked");
  }
  Reactor* park() {
    auto* reactor = new Reactor(*this, message_);
    std::lock_guard lock(mutex_);
    parked_.insert(reactor);
    return reactor;
  }
  void wakeAll() {
    std::lock_guard lock(mutex_);
    for (auto* reactor : parked_) reactor->wake();
  }
  void forget(Reactor* reactor) {
    std::lock_guard lock(mutex_);
    parked_.erase(reactor);
  }

 private:
  Settings message_;
  std::mutex mutex_;
  std::set<Reactor*> parked_;
};

class BareService : public Stelvo::CallbackService {
 public:
  grpc::ServerWriteReactor<Settings>* GetSettingsStream(grpc::CallbackServerContext*,
                                                        const GetSettingsParams*) override {
    return streams_.park();
  }
  grpc::ServerUnaryReactor* SetSettings(grpc::CallbackServerContext* context,
                                        const SetSettingsParams*, EmptyResult*) override {
    streams_.wakeAll();
    auto* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }

 private:
  ParkedStreams streams_;
};

// The bare server's process: serves on the socket until it is killed.
int runBareServer(const std::string& socketPath) {
  BareService service;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("unix:" + socketPath, grpc::InsecureServerCredentials());
  builder.RegisterService(&service);
  auto server = builder.BuildAndStart();
  std::printf("--bare server listening--\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

std::string seedDomain(const fs::path& container, const std::string& name) {
  vx::platform::MainQueue::startBackgroundThread();
  auto model =
      vx::platform::DomainModel::load(container / vx::platform::DomainModel::storeFileName);
  auto insert = model->perform([&](vx::platform::DomainModelContext& context) {
    auto record = context.insertDomain(name, 1.5);
    context.save();
    return record.rowId;
  });
  const auto rowId = boost::asio::co_spawn(vx::platform::poolExecutor(), std::move(insert),
                                           boost::asio::use_future)
                         .get();
  return model->uriRepresentation(vx::platform::DomainModel::domainEntity, rowId);
}

// One server process, the thousand streams on it, and the writes.
void parkedStreams(benchmark::State& state, bool throughBackend) {
  vx::test::TemporaryFolder folder;
  const fs::path container = folder.path() / "container";
  fs::create_directories(container);
  Domain domain;
  domain.set_name("app#0-1");
  std::unique_ptr<vx::test::BackendChild> child;
  std::string socketPath;
  if (throughBackend) {
    domain.set_id(seedDomain(container, domain.name()));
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
        fs::read_symlink("/proc/self/exe"), std::vector<std::string>{"--bare-server", socketPath},
        vx::test::environmentWithout({}, {}));
    if (!child->waitForLine("--bare server listening--")) {
      state.SkipWithError("the bare server did not start");
      return;
    }
  }
  auto channel = grpc::CreateChannel("unix:" + socketPath, grpc::InsecureChannelCredentials());
  auto stub = Stelvo::NewStub(channel);
  const double before = child->residentKiB();

  vx::test::StreamArrivals arrivals;
  std::vector<std::unique_ptr<vx::test::SettingsStreamReader>> readers;
  for (int i = 0; i < kStreams; ++i) {
    readers.push_back(std::make_unique<vx::test::SettingsStreamReader>(*stub, domain, arrivals));
  }
  if (!arrivals.waitForTotal(kStreams)) {
    const std::string failure = "only " + std::to_string(arrivals.total()) + " of " +
                                std::to_string(kStreams) + " streams got their first message";
    state.SkipWithError(failure.c_str());
    return;
  }
  const double after = child->residentKiB();

  std::vector<double> micros;
  long round = 1;
  bool exact = true;
  for (auto _ : state) {
    SetSettingsParams write;
    *write.mutable_domain() = domain;
    Setting* setting = write.add_settings();
    setting->set_key(Setting::PROFILENAME);
    setting->set_value("profile " + std::to_string(round));
    const long mark = arrivals.total() + kStreams;
    const auto start = std::chrono::steady_clock::now();
    grpc::ClientContext context;
    EmptyResult reply;
    if (!stub->SetSettings(&context, write, &reply).ok() || !arrivals.waitForTotal(mark)) {
      state.SkipWithError("a write did not reach every stream");
      break;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    ++round;
    for (const auto& reader : readers) exact = exact && reader->received() == round;
  }
  vx::bench::reportPercentiles(state, micros);
  state.counters["rss_per_stream_KiB"] = (after - before) / kStreams;
  state.counters["rss_before_KiB"] = before;
  state.counters["rss_after_KiB"] = after;
  state.counters["every_stream_once_per_write"] = exact ? 1 : 0;

  // The clients leave; the next wake-up lets the server drop what is left.
  for (const auto& reader : readers) reader->cancel();
  const bool allEnded = arrivals.waitForEnded(kStreams);
  SetSettingsParams wake;
  *wake.mutable_domain() = domain;
  Setting* setting = wake.add_settings();
  setting->set_key(Setting::PROFILENAME);
  setting->set_value("after");
  grpc::ClientContext context;
  EmptyResult reply;
  stub->SetSettings(&context, wake, &reply);
  state.counters["streams_ended"] = allEnded ? 1 : 0;
  // A reader gRPC has not finished with must outlive the run.
  if (!allEnded) {
    for (auto& reader : readers) reader.release();
    return;
  }
  readers.clear();

  // A second thousand on the memory the first left behind: the server grows
  // again by a full thousand only if it still holds the first.
  const double afterCancel = child->residentKiB();
  vx::test::StreamArrivals second;
  for (int i = 0; i < kStreams; ++i) {
    readers.push_back(std::make_unique<vx::test::SettingsStreamReader>(*stub, domain, second));
  }
  const bool secondOpened = second.waitForTotal(kStreams);
  state.counters["rss_after_cancel_KiB"] = afterCancel;
  state.counters["rss_per_stream_second_thousand_KiB"] =
      (child->residentKiB() - afterCancel) / kStreams;
  for (const auto& reader : readers) reader->cancel();
  if (!secondOpened || !second.waitForEnded(kStreams)) {
    for (auto& reader : readers) reader.release();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--bare-server") == 0) return runBareServer(argv[2]);
  benchmark::Initialize(&argc, argv);
  for (bool throughBackend : {true, false}) {
    benchmark::RegisterBenchmark(
        throughBackend ? "ParkedSettingsStreamsBackend" : "ParkedSettingsStreamsBareServer",
        parkedStreams, throughBackend)
        ->UseRealTime()
        ->Iterations(200)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
