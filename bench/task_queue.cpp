#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "Common/Utilities/LimitedTaskQueue.h"
#include "bench/BarePrimitives.h"

namespace {

namespace asio = boost::asio;

void BM_BareMutexLockAndIncrement(benchmark::State& state) {
  vx::bench::mutexLockAndIncrement(state);
}
BENCHMARK(BM_BareMutexLockAndIncrement);

void BM_BareAsioPost(benchmark::State& state) {
  vx::bench::asioPostAndRun(state);
}
BENCHMARK(BM_BareAsioPost)->Arg(1000);

// Runs `step()` `range(0)` times in a row inside one coroutine on a context of its own.
template <class Step>
void awaitInARow(benchmark::State& state, Step step) {
  asio::io_context context;
  const auto rounds = state.range(0);
  auto loop = [&step, rounds]() -> asio::awaitable<void> {
    for (std::int64_t i = 0; i < rounds; ++i) {
      co_await step();
    }
  };
  for (auto _ : state) {
    asio::co_spawn(context, loop(), asio::detached);
    context.restart();
    context.run();
  }
  state.SetItemsProcessed(state.iterations() * rounds);
}

// Takes and gives back a free slot.
void BM_UncontendedSlot(benchmark::State& state) {
  vx::LimitedTaskQueue queue(3);
  awaitInARow(state, [&queue]() -> asio::awaitable<void> {
    co_await queue.addToQueue();
    queue.release();
  });
}
BENCHMARK(BM_UncontendedSlot)->Arg(1000);

// The path every queued call takes: run() around an operation that finishes at once,
// beside awaiting the same operation without the queue.
asio::awaitable<void> finishAtOnce() {
  co_return;
}

void BM_UncontendedRun(benchmark::State& state) {
  vx::LimitedTaskQueue queue(3);
  awaitInARow(state, [&queue] { return queue.run(finishAtOnce); });
}
BENCHMARK(BM_UncontendedRun)->Arg(1000);

void BM_BareAwaitedOperation(benchmark::State& state) {
  awaitInARow(state, finishAtOnce);
}
BENCHMARK(BM_BareAwaitedOperation)->Arg(1000);

// Two coroutines share one slot: each release hands the slot to the other, which is
// resumed through a post. Every round is one hand-over plus the holder's yield.
void BM_ContendedSlotHandOver(benchmark::State& state) {
  asio::io_context context;
  vx::LimitedTaskQueue queue(1);
  const auto rounds = state.range(0);
  auto worker = [&queue, &context, rounds]() -> asio::awaitable<void> {
    for (std::int64_t i = 0; i < rounds / 2; ++i) {
      co_await queue.addToQueue();
      co_await asio::post(context, asio::use_awaitable);  // let the other one queue up
      queue.release();
    }
  };
  for (auto _ : state) {
    asio::co_spawn(context, worker(), asio::detached);
    asio::co_spawn(context, worker(), asio::detached);
    context.restart();
    context.run();
  }
  state.SetItemsProcessed(state.iterations() * rounds);
}
BENCHMARK(BM_ContendedSlotHandOver)->Arg(1000);

// The same two coroutines yielding without a queue: the cost that is not the queue's.
void BM_BareYieldingPair(benchmark::State& state) {
  asio::io_context context;
  const auto rounds = state.range(0);
  auto worker = [&context, rounds]() -> asio::awaitable<void> {
    for (std::int64_t i = 0; i < rounds / 2; ++i) {
      co_await asio::post(context, asio::use_awaitable);
    }
  };
  for (auto _ : state) {
    asio::co_spawn(context, worker(), asio::detached);
    asio::co_spawn(context, worker(), asio::detached);
    context.restart();
    context.run();
  }
  state.SetItemsProcessed(state.iterations() * rounds);
}
BENCHMARK(BM_BareYieldingPair)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
