#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace vx::bench {

// Our operation and its baseline taken in turns on one thread, so that both
// see the same machine as it drifts over the run; the ratio of their rates is
// the figure (1 means ours adds nothing).
struct PairedTimes {
  using Clock = std::chrono::steady_clock;

  Clock::duration ours{};
  Clock::duration baseline{};

  // One turn, which ends now: ours ran from `start` to `between`, the
  // baseline from `between`.
  void addTurn(Clock::time_point start, Clock::time_point between) {
    const auto end = Clock::now();
    ours += between - start;
    baseline += end - between;
  }

  // `operations` is how many of each the run took; the counters are named
  // "<oursName>_<what>_per_second", "<baselineName>_<what>_per_second" and
  // "<oursName>_to_<baselineName>_ratio".
  void report(benchmark::State& state, const std::string& oursName, const std::string& baselineName,
              const std::string& what, double operations) const {
    const auto perSecond = [&](Clock::duration total) {
      return operations / std::chrono::duration<double>(total).count();
    };
    state.counters[oursName + "_" + what + "_per_second"] = perSecond(ours);
    state.counters[baselineName + "_" + what + "_per_second"] = perSecond(baseline);
    state.counters[oursName + "_to_" + baselineName + "_ratio"] =
        perSecond(ours) / perSecond(baseline);
  }
};

}  // namespace vx::bench
