/*
 * Measures what a suppressed debug statement costs, beside two yardsticks run in the same process:
 * a mutex-guarded increment and a relaxed atomic load with a compare.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "Common/Utilities/Log.h"
#include "bench/BarePrimitives.h"

namespace {

void BM_BareMutexLockAndIncrement(benchmark::State& state) {
  vx::bench::mutexLockAndIncrement(state);
}
BENCHMARK(BM_BareMutexLockAndIncrement);

void BM_BareRelaxedByteCompare(benchmark::State& state) {
  // With 4 as the minimum the test against 1 fails each time, so the loop measures the rejected
  // path.
  std::atomic<std::uint8_t> minimum{4};
  std::uint64_t passed = 0;
  for (auto _ : state) {
    if (minimum.load(std::memory_order_relaxed) <= 1) ++passed;
    benchmark::DoNotOptimize(passed);
  }
}
BENCHMARK(BM_BareRelaxedByteCompare);

// A debug statement with a costly message while the minimum is error: nothing is built.
void BM_LogBelowTheMinimum(benchmark::State& state) {
  // Must precede the loop, or the message could be built.
  vx::setMinimumLogSeverity(vx::LogLevel::error);
  const std::string item = "a rather long item path that would be copied into the message";
  for (auto _ : state) {
    logDebug("Listing " + item + " with " + std::to_string(state.iterations()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LogBelowTheMinimum);

}  // namespace

BENCHMARK_MAIN();
