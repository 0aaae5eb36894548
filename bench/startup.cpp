// Start-up of the backend as a user runs it: the time from exec to the
// "--startup finished--" line on a fresh container, and the resident memory
// of the running process right after.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/fixtures/BackendChild.h"

namespace {

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;

// VmRSS of /proc/<pid>/status in kB; 0 when not readable.
double residentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stod(line.substr(6));
    }
  }
  return 0;
}

void BM_StartupToFinishedLine(benchmark::State& state) {
  double rssTotal = 0;
  for (auto _ : state) {
    vx::test::TemporaryFolder folder;
    const auto started = std::chrono::steady_clock::now();
    vx::test::BackendChild backend(backendExecutable, folder.path() / "container", {});
    if (!backend.waitForLine("--startup finished--")) {
      state.SkipWithError("the backend did not finish its start-up");
      return;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(elapsed.count());
    rssTotal += residentKilobytes(backend.pid());
  }
  state.counters["VmRSS_kB"] =
      benchmark::Counter(rssTotal / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_StartupToFinishedLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
