#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace vx::bench {

// The sample at `fraction` of the ordered samples (0 for none); reorders them.
inline double percentile(std::vector<double>& samples, double fraction) {
  if (samples.empty()) return 0.0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index),
                   samples.end());
  return samples[index];
}

// Median and 99th percentile of the samples (microseconds) as counters.
inline void reportPercentiles(benchmark::State& state, std::vector<double>& microseconds) {
  if (microseconds.empty()) return;
  state.counters["p50_us"] = percentile(microseconds, 0.50);
  state.counters["p99_us"] = percentile(microseconds, 0.99);
}

// Times each call of `roundTrip` (false: it failed, which ends the run with
// `failure`) and reports its p50 and p99.
template <class RoundTrip>
void timeRoundTrips(benchmark::State& state, RoundTrip roundTrip, const char* failure) {
  std::vector<double> micros;
  micros.reserve(200000);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = roundTrip();
    const auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError(failure);
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  state.SetItemsProcessed(state.iterations());
  reportPercentiles(state, micros);
}

}  // namespace vx::bench
