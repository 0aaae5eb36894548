/*
 * Lets a client wait for a domain's file provider to settle, and lists its pending items. Each
 * entry point names a check to pass before its coroutine body starts, so the bodies rely on a
 * domain being set. The two waits treat failure differently: the stabilization call logs errors
 * from its waits and still answers normally, while the wait for all pending operations passes them
 * on. That last wait races a timer on its own strand; timerDuration converts the timeout once in
 * the check and again in the race.
 */
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/DomainManagers.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Model/ProviderFile.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/OneShotContinuation.h"

namespace vx {

namespace {

namespace asio = boost::asio;

// Runs two waits one after the other, the second even if the first failed. Their errors go to the
// log alone, so a normal reply does not prove that the domain is stable.
asio::awaitable<EmptyResult> waitForStabilizationBody(WaitForStabilizationParams request) {
  const auto manager = DomainManagers::shared().getManager(request.domain());
  logDebug("Waiting for stabilization...");
  // Turns the manager's callback into something to await: the callback resumes the continuation
  // with its exception pointer, which comes back as the awaited value. Null means success.
  auto stabilization = awaitContinuationError(
      [manager](std::shared_ptr<OneShotContinuation<>> cont) {
        manager.waitForStabilization(
            [cont](std::exception_ptr error) { cont->resume(std::move(error)); });
      },
      "The wait for stabilization");
  if (const auto failure = co_await std::move(stabilization)) {
    logError("Error while waiting for stabilization: " + errorDescription(failure));
  } else {
    logDebug("Done waiting for stabilization.");
  }
  logDebug("Waiting for changes...");
  auto changes = awaitContinuationError(
      [manager](std::shared_ptr<OneShotContinuation<>> cont) {
        manager.waitForChangesOnItemsBelowItem(
            ProviderFile::rootContainerItemIdentifier,
            [cont](std::exception_ptr error) { cont->resume(std::move(error)); });
      },
      "The wait for changes below the root");
  if (const auto failure = co_await std::move(changes)) {
    logError("Error waiting for changes below root: " + errorDescription(failure));
  } else {
    logDebug("Done waiting for changes below root");
  }
  co_return EmptyResult();
}

PendingOperation pendingOperation(const platform::FileProviderItem& item) {
  PendingOperation operation;
  operation.set_identifier(item.itemIdentifier());
  // An item moving both ways counts as downloading.
  if (item.isDownloading()) {
    operation.set_type(PendingOperation::DOWNLOAD);
  } else if (item.isUploading()) {
    operation.set_type(PendingOperation::UPLOAD);
  } else {
    operation.set_type(PendingOperation::OTHER);
  }
  // Compared with the folder type only; an item of whatever other type is reported as FILE.
  operation.set_filetype(item.contentType() == ProviderFile::folderContentType
                             ? PendingOperation::DIR
                             : PendingOperation::FILE);
  return operation;
}

asio::awaitable<PendingOperations> getPendingOperationsBody(GetPendingOperationsParams request) {
  const auto manager = DomainManagers::shared().getManager(request.domain());
  auto collect = Service::enumerateAll(manager.enumeratorForPendingItems());
  const auto items = co_await std::move(collect);
  logDebug("Found " + std::to_string(items.size()) + " pending items");
  PendingOperations reply;
  for (const auto& item : items) *reply.add_operations() = pendingOperation(*item);
  co_return reply;
}

// The client's timeout in nanoseconds; "Invalid timeout" for one that is not
// finite, is -1 ns or less or does not fit 64 bits. A longer one than the
// clock can count waits as long as it can.
asio::steady_timer::duration timerDuration(double timeoutSeconds) {
  // 1.5 s gives 1500000000. A value of -0.5 ns passes the test below and becomes zero, while -1 ns
  // is refused. 1e11 s is 1e20 ns, above the limit of 2^64 (about 1.8e19), and is refused too.
  const double nanoseconds = timeoutSeconds * 1000.0 * 1000000.0;
  if (!std::isfinite(nanoseconds) || nanoseconds <= -1.0 || nanoseconds >= 18446744073709551616.0) {
    throw HandlerError("Invalid timeout");
  }
  if (nanoseconds <= 0.0) return asio::steady_timer::duration::zero();
  const auto longest =
      std::chrono::duration_cast<std::chrono::nanoseconds>(asio::steady_timer::duration::max());
  // Compared as double before the cast, since converting a double that does not fit std::int64_t
  // is undefined. With a nanosecond clock the longest is about 9.2e18, so 1e10 s, or 1e19 ns,
  // passes the limit above but is capped here.
  if (nanoseconds >= static_cast<double>(longest.count())) {
    return asio::steady_timer::duration::max();
  }
  return std::chrono::duration_cast<asio::steady_timer::duration>(
      std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds)));
}

void requireDomainAndTimeout(const WaitForAllPendingOperationsParams& request) {
  requireDomainSet(request);
  // Called only for its exception; the duration is dropped. A bad timeout is thus refused before
  // the wait starts.
  timerDuration(request.timeouts());
}

// Ends with "Timeout", also when cancelled before.
asio::awaitable<void> timeoutAfter(asio::steady_timer::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  boost::system::error_code ignored;
  auto token = asio::redirect_error(asio::use_awaitable, ignored);
  co_await timer.async_wait(token);
  throw HandlerError("Timeout");
}

// Runs on a strand of its own: the first child to end cancels the other, and
// a cancellation may only reach a child on the thread it runs on.
asio::awaitable<EmptyResult> raceWaitAgainstTimeout(WaitForAllPendingOperationsParams request) {
  const auto executor = co_await asio::this_coro::executor;
  // Deferred, so neither child runs until the group is awaited. The group numbers them in argument
  // order: the wait is 0, the timer 1.
  auto wait = asio::co_spawn(executor, Service::waitForAllPendingOperations(request.domain()),
                             asio::deferred);
  auto timer =
      asio::co_spawn(executor, timeoutAfter(timerDuration(request.timeouts())), asio::deferred);
  // Both have ended when the group answers.
  auto group = asio::experimental::make_parallel_group(std::move(wait), std::move(timer));
  auto first = asio::experimental::wait_for_one();
  auto token = asio::use_awaitable;
  auto [order, waitFailure, timerFailure] = co_await group.async_wait(first, token);
  // The first entry of order is the child that ended first. If that was the timer, the wait's own
  // outcome is dropped and the call fails with "Timeout".
  if (order[0] == 0) {
    if (waitFailure) std::rethrow_exception(waitFailure);
    co_return EmptyResult();
  }
  // Not null here, as timeoutAfter has no normal return.
  std::rethrow_exception(timerFailure);
}

asio::awaitable<EmptyResult> waitForAllPendingOperationsBody(
    WaitForAllPendingOperationsParams request) {
  const auto executor = co_await asio::this_coro::executor;
  const auto strand = asio::make_strand(executor);
  // Spawning on the strand makes it the executor that the race reads from this_coro and gives to
  // both children. The race's result or exception comes back through the await.
  auto race =
      asio::co_spawn(strand, raceWaitAgainstTimeout(std::move(request)), asio::use_awaitable);
  co_return co_await std::move(race);
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::WaitForStabilization(
    grpc::CallbackServerContext* context, const WaitForStabilizationParams* request,
    EmptyResult* reply) {
  return startCheckedUnaryTask(context, request, reply,
                               requireDomainSet<WaitForStabilizationParams>, FailureLine{},
                               waitForStabilizationBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetPendingOperations(
    grpc::CallbackServerContext* context, const GetPendingOperationsParams* request,
    PendingOperations* reply) {
  return startCheckedUnaryTask(context, request, reply,
                               requireDomainSet<GetPendingOperationsParams>, FailureLine{},
                               getPendingOperationsBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::WaitForAllPendingOperations(
    grpc::CallbackServerContext* context, const WaitForAllPendingOperationsParams* request,
    EmptyResult* reply) {
  return startCheckedUnaryTask(context, request, reply, requireDomainAndTimeout, FailureLine{},
                               waitForAllPendingOperationsBody);
}

}  // namespace vx
