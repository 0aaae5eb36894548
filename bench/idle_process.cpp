// The backend left idle after its start with three mounted domains (fake
// server, each domain's WebSocket channel open), beside a bare gRPC callback
// server process of the same binary, so linking the same libraries, in the
// same run: CPU time (in the process's clock ticks, and as its threads' run
// time to the nanosecond, in all and of the threads that gRPC does not start)
// and thread wake-ups over the window (reported per 60 s), resident memory
// after the start (and how much of it is the executable's own code and data),
// and the number of threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BareStelvoServer.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"
#include "tests/fixtures/SeededMountedDomain.h"

namespace {

namespace fs = std::filesystem;

const fs::path backendExecutable = VX_BACKEND_EXECUTABLE;
constexpr int kDomains = 3;
// What the start-up starts (status, images, the first remote-management poll)
// ends within this; the window begins after it.
constexpr auto kSettle = std::chrono::seconds(3);

// One thread as /proc shows it.
struct ThreadSample {
  std::string name;
  // How often it went to sleep and was woken.
  long switches = 0;
  // Its time on a processor to the nanosecond, where the process's own
  // counters count whole clock ticks (10 ms, 20 ms per 60 s of a 30 s window).
  double runNs = 0;
};

// One process as /proc shows it.
struct ProcessSample {
  double cpuTicks = 0;
  // Per thread id.
  std::map<std::string, ThreadSample> threads;
  double residentKiB = 0;
  // Of it, the pages of the process's own executable file: what a stale
  // Backend/StartupOrder.txt lets grow (scripts/startupOrder).
  double ownImageResidentKiB = 0;
};

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long statusField(const std::string& status, const std::string& field) {
  const auto at = status.find(field);
  return at == std::string::npos ? 0 : std::stol(status.substr(at + field.size()));
}

// The resident pages of the mappings of `proc`'s executable file, in KiB.
double imageResidentKiB(const fs::path& proc) {
  std::error_code error;
  const std::string image = fs::read_symlink(proc / "exe", error).string();
  if (error) return 0;
  std::ifstream maps(proc / "smaps");
  std::string line;
  bool inImage = false;
  double kib = 0;
  while (std::getline(maps, line)) {
    // A mapping's first line starts with its address range in hex; its
    // fields' lines with a capitalised name.
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      inImage = line.size() >= image.size() &&
                line.compare(line.size() - image.size(), image.size(), image) == 0;
    } else if (inImage && line.rfind("Rss:", 0) == 0) {
      kib += static_cast<double>(std::stol(line.substr(4)));
    }
  }
  return kib;
}

ProcessSample sample(pid_t pid) {
  ProcessSample result;
  const fs::path proc = "/proc/" + std::to_string(pid);
  // utime and stime are the 14th and 15th fields, after the parenthesised name.
  const std::string stat = fileText(proc / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) result.cpuTicks += std::stod(field);
  }
  result.residentKiB = static_cast<double>(statusField(fileText(proc / "status"), "VmRSS:"));
  result.ownImageResidentKiB = imageResidentKiB(proc);
  for (const auto& task : fs::directory_iterator(proc / "task")) {
    const std::string status = fileText(task.path() / "status");
    const long switches = statusField(status, "voluntary_ctxt_switches:") +
                          statusField(status, "nonvoluntary_ctxt_switches:");
    std::string name = fileText(task.path() / "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    double runNs = 0;
    std::istringstream(fileText(task.path() / "schedstat")) >> runNs;
    result.threads[task.path().filename().string()] = {name, switches, runNs};
  }
  return result;
}

// The threads that gRPC starts for itself, the bare server's as much as the
// backend's.
bool isGrpcThread(const std::string& name) {
  for (const char* prefix : {"event_engine", "nexting_thread", "timer_manager", "resolver-execut",
                             "grpc_global_tim", "default-executo"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The figures of one idle window, per 60 s.
void reportIdle(benchmark::State& state, pid_t pid) {
  std::this_thread::sleep_for(kSettle);
  const auto window = std::chrono::seconds(state.range(0));
  const double perMinute = 60.0 / static_cast<double>(window.count());
  const ProcessSample first = sample(pid);
  for (auto _ : state) std::this_thread::sleep_for(window);
  const ProcessSample last = sample(pid);
  long total = 0;
  long most = 0;
  long mostOfOwn = 0;
  std::string busiest;
  // A thread that ended within the window takes its run time along.
  double runNs = 0;
  double ownRunNs = 0;
  for (const auto& [id, thread] : last.threads) {
    const auto before = first.threads.find(id);
    const bool seen = before != first.threads.end();
    const long woken = thread.switches - (seen ? before->second.switches : 0);
    const double ran = thread.runNs - (seen ? before->second.runNs : 0);
    runNs += ran;
    total += woken;
    if (!isGrpcThread(thread.name)) {
      mostOfOwn = std::max(mostOfOwn, woken);
      ownRunNs += ran;
    }
    if (woken > most) {
      most = woken;
      busiest = thread.name;
    }
  }
  const double tickMs = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  state.counters["cpu_ms_per_60s"] = (last.cpuTicks - first.cpuTicks) * tickMs * perMinute;
  state.counters["threads_run_ms_per_60s"] = runNs / 1e6 * perMinute;
  state.counters["own_threads_run_ms_per_60s"] = ownRunNs / 1e6 * perMinute;
  state.counters["wakeups_per_60s"] = static_cast<double>(total) * perMinute;
  state.counters["busiest_thread_wakeups_per_60s"] = static_cast<double>(most) * perMinute;
  state.counters["busiest_own_thread_wakeups_per_60s"] = static_cast<double>(mostOfOwn) * perMinute;
  state.counters["threads"] = static_cast<double>(last.threads.size());
  state.counters["rss_after_start_KiB"] = first.residentKiB;
  state.counters["own_image_rss_KiB"] = first.ownImageResidentKiB;
  state.SetLabel(busiest.empty() ? "no thread woke" : "busiest thread: " + busiest);
}

void BM_IdleBackendThreeDomains(benchmark::State& state) {
  using vx::testing::FakeReply;
  vx::testing::FakeVaultrixServer server;
  vx::testing::FakeVaultrixAccount account(server);
  vx::testing::FakeWebSocketEndpoint endpoint;
  endpoint.serveRealTimeFor(server);
  account.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  server.reply("/core/getrmccommands", FakeReply::xml("<xml></xml>"));
  vx::test::TemporaryFolder folder;
  const fs::path container = folder.path() / "container";
  fs::create_directories(container / "Preferences");
  for (int i = 1; i <= kDomains; ++i) {
    vx::test::seedMountedDomain(container,
                                {"app#0-" + std::to_string(i), server.baseURL(), false, true});
  }
  // The specified background waits apply: nothing shortens them.
  auto environment = vx::test::backendEnvironment(container);
  environment.push_back("CORVEXA_EXTRA_CA_FILE=" + vx::testing::FakeVaultrixServer::caFile());
  // A launcher (a profiler's, as scripts/startupOrder sets) may start the
  // backend: it is given the backend's path and arguments.
  std::vector<std::string> arguments{"--test-mode", "true"};
  fs::path executable = backendExecutable;
  if (const char* launcher = std::getenv("VX_BENCH_BACKEND_LAUNCHER"); launcher && *launcher) {
    arguments.insert(arguments.begin(), backendExecutable.string());
    executable = launcher;
  }
  vx::test::BackendChild backend(executable, arguments, environment);
  if (!backend.waitForLine("--startup finished--")) {
    state.SkipWithError("the backend did not start");
    return;
  }
  for (int i = 0; i < kDomains; ++i) {
    if (!endpoint.waitForAuthentication(i)) {
      state.SkipWithError("a domain's WebSocket channel did not open");
      return;
    }
  }
  reportIdle(state, backend.pid());
  const auto record = endpoint.record();
  int open = 0;
  for (const auto& connection : record.connections) open += connection.open ? 1 : 0;
  state.counters["channels_open"] = open;
}

void BM_IdleBareGrpcServer(benchmark::State& state) {
  vx::test::TemporaryFolder folder;
  const std::string socketPath = (folder.path() / "bare.sock").string();
  vx::test::BackendChild bare(fs::read_symlink("/proc/self/exe"),
                              std::vector<std::string>{vx::bench::bareServerOption, socketPath},
                              vx::test::environmentWithout({}, {}));
  if (!bare.waitForLine(vx::bench::bareServerListening)) {
    state.SkipWithError("the bare server did not start");
    return;
  }
  reportIdle(state, bare.pid());
}

// The argument is the window in seconds.
BENCHMARK(BM_IdleBackendThreeDomains)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleBareGrpcServer)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], vx::bench::bareServerOption) == 0) {
    vx::bench::runBareServer(argv[2]);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
