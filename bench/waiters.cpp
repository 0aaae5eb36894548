/*
 * Measures what ContinuationWaiters costs to notify with nobody waiting, to wake many parked
 * coroutines and to wait on a generation that has already moved, with a bare mutex, an Asio post
 * and an Asio timer as yardsticks. The coroutine benchmarks spawn their coroutines on a local
 * io_context, and these advance only inside its poll() or run().
 */
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "Common/Utilities/ContinuationWaiters.h"
#include "bench/BarePrimitives.h"

namespace {

namespace asio = boost::asio;

void BM_BareMutexLockAndIncrement(benchmark::State& state) {
  vx::bench::mutexLockAndIncrement(state);
}
BENCHMARK(BM_BareMutexLockAndIncrement);

void BM_NotifyAllWithoutWaiters(benchmark::State& state) {
  vx::ContinuationWaiters waiters;
  for (auto _ : state) waiters.notifyAll();
  benchmark::DoNotOptimize(waiters.generation());
}
BENCHMARK(BM_NotifyAllWithoutWaiters);

void BM_BareAsioPost(benchmark::State& state) {
  vx::bench::asioPostAndRun(state);
}
BENCHMARK(BM_BareAsioPost)->Arg(1000);

// Parks `range(0)` waiters (not timed), then times the notification and their resumption.
void BM_WakeParkedWaiters(benchmark::State& state) {
  asio::io_context context;
  vx::ContinuationWaiters waiters;
  const auto count = state.range(0);
  std::uint64_t woken = 0;
  // The closure has to outlive its coroutines, which reach the captures through it; here it lives
  // until run() has finished them.
  auto waiter = [&waiters, &woken](std::uint64_t expected) -> asio::awaitable<void> {
    co_await waiters.wait(expected);
    ++woken;
  };
  for (auto _ : state) {
    state.PauseTiming();
    // Read before spawning, so that all waiters of this pass expect the same value and the
    // notification moves past it.
    const auto expected = waiters.generation();
    for (std::int64_t i = 0; i < count; ++i)
      asio::co_spawn(context, waiter(expected), asio::detached);
    // run() in the previous pass ended for lack of work and left the context stopped; without
    // restart(), poll() would return at once with no waiter started.
    context.restart();
    context.poll();  // every waiter is parked when the ready handlers are done
    state.ResumeTiming();
    waiters.notifyAll();
    context.restart();
    context.run();
  }
  if (woken != static_cast<std::uint64_t>(state.iterations() * count)) {
    state.SkipWithError("not every waiter was woken");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WakeParkedWaiters)->Arg(1000);

// The same coroutines parked on a bare Asio timer and woken by cancelling it: the cost of
// resuming and finishing a coroutine that is not the waiters' own.
void BM_BareTimerWakesParkedCoroutines(benchmark::State& state) {
  asio::io_context context;
  asio::steady_timer timer(context, asio::steady_timer::time_point::max());
  const auto count = state.range(0);
  std::uint64_t woken = 0;
  auto waiter = [&timer, &woken]() -> asio::awaitable<void> {
    // Cancelling completes the wait with operation_aborted. Storing that code keeps co_await from
    // throwing, which would skip the increment.
    boost::system::error_code ignored;
    auto token = asio::redirect_error(asio::use_awaitable, ignored);
    co_await timer.async_wait(token);
    ++woken;
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (std::int64_t i = 0; i < count; ++i) asio::co_spawn(context, waiter(), asio::detached);
    context.restart();
    context.poll();
    state.ResumeTiming();
    // One cancel ends all pending waits and leaves the expiry at its maximum, so the next pass can
    // park on the same timer.
    timer.cancel();
    context.restart();
    context.run();
  }
  benchmark::DoNotOptimize(woken);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BareTimerWakesParkedCoroutines)->Arg(1000);

// A wait whose generation already moved: one lock, no suspension.
void BM_WaitForAMovedGeneration(benchmark::State& state) {
  asio::io_context context;
  vx::ContinuationWaiters waiters;
  // Moves the generation away from 0, so the wait(0) calls below find it changed.
  waiters.notifyAll();
  const auto rounds = state.range(0);
  auto loop = [&waiters, rounds]() -> asio::awaitable<void> {
    for (std::int64_t i = 0; i < rounds; ++i) benchmark::DoNotOptimize(co_await waiters.wait(0));
  };
  for (auto _ : state) {
    asio::co_spawn(context, loop(), asio::detached);
    context.restart();
    context.run();
  }
  state.SetItemsProcessed(state.iterations() * rounds);
}
BENCHMARK(BM_WaitForAMovedGeneration)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
