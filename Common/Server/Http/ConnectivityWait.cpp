/*
 * Runs one request as a series of attempts that ends in a single completion. An attempt's result
 * goes to attemptFinished(), which either completes the request or arms the timer, and
 * pauseEnded() then sends the next attempt. The callback of the running attempt or pause holds a
 * shared pointer, so the object lives on even if the caller drops its handle. cancel() may come
 * from another thread: mutex_ guards the state it shares with the attempts, and callbacks run
 * outside that lock.
 */
#include "Common/Server/Http/ConnectivityWait.h"

#include <cerrno>

#include "Common/Server/Http/SessionLanes.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {
namespace {

// A failed connect counts here only by its socket error: ENETUNREACH gives true, while
// ECONNREFUSED gives false because a host did answer.
bool isUnreachableNetwork(const PlatformError* socket) {
  if (socket == nullptr || socket->domain != PlatformError::Domain::posix) return false;
  return socket->code == ENETUNREACH || socket->code == EHOSTUNREACH || socket->code == ENETDOWN;
}

}  // namespace

std::shared_ptr<RequestHandle> ConnectivityWait::start(const SessionConfiguration& configuration,
                                                       std::shared_ptr<SessionLanes> lanes,
                                                       HttpRequest request,
                                                       HttpCompletion completion) {
  StartAttempt transfer = [configuration, lanes](HttpRequest attempt, HttpCompletion done) {
    return lanes->start(std::move(attempt), configuration, std::move(done));
  };
  auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(configuration.requestTimeoutSeconds));
  return start(std::move(transfer), limit, configuration.connectivityRetryInterval,
               std::move(request), std::move(completion));
}

std::shared_ptr<ConnectivityWait> ConnectivityWait::start(StartAttempt startAttempt,
                                                          std::chrono::steady_clock::duration limit,
                                                          std::chrono::milliseconds pause,
                                                          HttpRequest request,
                                                          HttpCompletion completion) {
  // attempt() calls shared_from_this(), which works only once a shared_ptr owns the object, so the
  // first attempt cannot be sent from the constructor.
  std::shared_ptr<ConnectivityWait> wait(new ConnectivityWait(
      std::move(startAttempt), limit, pause, std::move(request), std::move(completion)));
  wait->attempt();
  return wait;
}

ConnectivityWait::ConnectivityWait(StartAttempt startAttempt,
                                   std::chrono::steady_clock::duration limit,
                                   std::chrono::milliseconds pause, HttpRequest request,
                                   HttpCompletion completion)
    : startAttempt_(std::move(startAttempt)),
      request_(std::move(request)),
      deadline_(std::chrono::steady_clock::now() + limit),
      pause_(pause),
      completion_(std::move(completion)),
      timer_(platform::poolExecutor()) {}

bool ConnectivityWait::isWithoutConnectivity(const HttpResult& result) {
  const auto* error = std::get_if<HttpError>(&result);
  if (error == nullptr || error->kind() != HttpError::Kind::underlying || !error->underlying()) {
    return false;
  }
  const PlatformError& transport = *error->underlying();
  if (transport.domain != PlatformError::Domain::urlLoading) return false;
  switch (transport.code) {
    case UrlErrorCode::cannotFindHost:
    case UrlErrorCode::dnsLookupFailed:
    case UrlErrorCode::notConnectedToInternet:
      return true;
    case UrlErrorCode::cannotConnectToHost:
      return isUnreachableNetwork(transport.underlying.get());
    default:
      return false;
  }
}

void ConnectivityWait::attempt() {
  auto self = shared_from_this();
  HttpCompletion finished = [self](HttpResult result) {
    self->attemptFinished(std::move(result));
  };
  // The request is passed as a copy, since a later attempt may need it again.
  auto handle = startAttempt_(request_, std::move(finished));
  bool cancelNow = false;
  {
    std::lock_guard lock(mutex_);
    current_ = handle;
    // A cancel() that ran before the handle was stored could not reach this attempt. It left the
    // flag, which is read under the same lock as the store, so one of the two sides cancels the
    // attempt.
    cancelNow = cancelled_;
  }
  if (cancelNow) handle->cancel();
}

void ConnectivityWait::attemptFinished(HttpResult result) {
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    // The pause must end by the deadline. With a limit of 60 s and a pause of 2 s, a failure at 57
    // s is retried, but one at 59 s completes at once, with that failure itself rather than a
    // time-out.
    if (!cancelled_ && isWithoutConnectivity(result) &&
        std::chrono::steady_clock::now() + pause_ <= deadline_) {
      again = true;
      // Armed under the lock: cancel() either comes first and its flag is seen above, or comes
      // later and finds a timer to abort.
      timer_.expires_after(pause_);
      auto self = shared_from_this();
      timer_.async_wait([self](const boost::system::error_code& error) {
        self->pauseEnded(static_cast<bool>(error));
      });
    }
  }
  if (!again) {
    complete(std::move(result));
    return;
  }
  // `result` is still intact, as only the completing branch moves it, and it holds an HttpError
  // because isWithoutConnectivity() was true.
  logDebug("Waiting for connectivity: " + std::get<HttpError>(result).localizedDescription());
}

void ConnectivityWait::pauseEnded(bool aborted) {
  bool cancelled = aborted;
  {
    std::lock_guard lock(mutex_);
    // The timer may have expired just before cancel() reached it. The handler then gets no error,
    // and only the flag tells of the cancellation.
    cancelled = cancelled || cancelled_;
  }
  if (cancelled) {
    complete(cancelledFailure());
    return;
  }
  attempt();
}

// Does not complete the request itself: the aborted timer or the cancelled attempt does so through
// its own callback. The attempt is cancelled outside the lock, since its completion takes mutex_
// again.
void ConnectivityWait::cancel() {
  std::shared_ptr<RequestHandle> current;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    current = current_;
    timer_.cancel();
  }
  if (current) current->cancel();
}

// Taking the completion out under the lock makes it run at most once. It is called after
// unlocking, so it may call cancel() on this object.
void ConnectivityWait::complete(HttpResult result) {
  HttpCompletion completion;
  {
    std::lock_guard lock(mutex_);
    completion = std::move(completion_);
    completion_ = nullptr;
  }
  if (completion) completion(std::move(result));
}

HttpError ConnectivityWait::cancelledFailure() const {
  return HttpError::transport(
      PlatformError::urlLoading(UrlErrorCode::cancelled, "The request was cancelled (cancelled)"),
      request_.url);
}

}  // namespace vx
