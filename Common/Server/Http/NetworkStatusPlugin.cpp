/*
 * Classifies the outcome of a request and passes the resulting connection state to the registered
 * callback. didReceive makes the choice, isConnectionError judges an error together with its
 * causes, and startReport runs the callback as a coroutine on the worker pool. The callback is the
 * only shared state and is read and written under the mutex.
 */
#include "Common/Server/Http/NetworkStatusPlugin.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <cerrno>

#include "Platform/Executors.h"

namespace vx {
namespace {

bool isConnectionUrlCode(int code) {
  switch (code) {
    case UrlErrorCode::notConnectedToInternet:
    case UrlErrorCode::networkConnectionLost:
    case UrlErrorCode::timedOut:
    case UrlErrorCode::cannotFindHost:
    case UrlErrorCode::cannotConnectToHost:
    case UrlErrorCode::dnsLookupFailed:
    case UrlErrorCode::internationalRoamingOff:
    case UrlErrorCode::dataNotAllowed:
    case UrlErrorCode::secureConnectionFailed:
    case UrlErrorCode::callIsActive:
      return true;
    default:
      return false;
  }
}

bool isConnectionPosixCode(int code) {
  switch (code) {
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ETIMEDOUT:
    case EPIPE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void NetworkStatusPlugin::setNetworkErrorCallback(Callback callback) {
  std::lock_guard lock(mutex_);
  networkErrorCallback_ = std::move(callback);
}

bool NetworkStatusPlugin::isConnectionError(const PlatformError* error) {
  if (error == nullptr) return false;
  switch (error->domain) {
    case PlatformError::Domain::urlLoading:
      return isConnectionUrlCode(error->code);
    case PlatformError::Domain::posix:
      return isConnectionPosixCode(error->code);
    case PlatformError::Domain::cfNetwork:
      return true;
    case PlatformError::Domain::other:
      break;
  }
  // Only an error of the domain "other" is judged by its cause. A URL-loading or POSIX error with
  // an unlisted code is rejected above without a look at what lies beneath it. The recursion ends
  // at a null cause, which counts as no connection error.
  return isConnectionError(error->underlying.get());
}

void NetworkStatusPlugin::didReceive(const HttpResult& result) {
  if (std::holds_alternative<HttpResponse>(result)) {
    startReport(Setting::NoError);
    return;
  }
  const HttpError& error = std::get<HttpError>(result);
  if (error.kind() != HttpError::Kind::underlying || !error.underlying()) return;
  if (isConnectionError(&*error.underlying())) startReport(Setting::NetworkError);
}

void NetworkStatusPlugin::startReport(Setting::NetworkConnectionErrorType kind) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    // The copy lets the callback run without the mutex held, so it may itself set a new callback
    // without deadlock.
    callback = networkErrorCallback_;
  }
  if (!callback) return;
  auto task = [callback, kind]() -> boost::asio::awaitable<void> {
    co_await callback(kind);
  };
  // co_spawn takes the lambda itself, not the awaitable it returns, and so keeps the captured
  // callback alive until the coroutine ends. Nothing waits for a report: an exception from it is
  // dropped, and a later report may start before an earlier one has finished.
  boost::asio::co_spawn(platform::poolExecutor(), std::move(task), boost::asio::detached);
}

}  // namespace vx
