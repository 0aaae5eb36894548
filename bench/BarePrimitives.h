#pragma once

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstdint>
#include <mutex>

// The bare primitives our own awaitables are built on, measured in the same run so that
// each benchmark can be read as a ratio to them.
namespace vx::bench {

inline void mutexLockAndIncrement(benchmark::State& state) {
  std::mutex lock;
  std::uint64_t counter = 0;
  for (auto _ : state) {
    std::lock_guard guard(lock);
    ++counter;
    benchmark::DoNotOptimize(counter);
  }
}

// `state.range(0)` handlers posted to an io_context and run.
inline void asioPostAndRun(benchmark::State& state) {
  boost::asio::io_context context;
  const auto handlers = state.range(0);
  std::uint64_t ran = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < handlers; ++i) boost::asio::post(context, [&ran] { ++ran; });
    context.restart();
    context.run();
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * handlers);
}

}  // namespace vx::bench
