#pragma once

#include <atomic>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace vx {

namespace detail {
// Logs the programming error and ends the process.
[[noreturn]] void continuationResumedTwice(const std::string& what);
}  // namespace detail

// The hand-over from a callback to the one task that waits for it: resumed
// exactly once, from any thread, with values or with an error, and the task
// goes on on its own executor. A second resume is a programming error that
// stops the process; it never reaches the task.
template <class... Values>
class OneShotContinuation {
 public:
  using Signature = void(std::exception_ptr, Values...);

  template <class Handler>
  explicit OneShotContinuation(Handler handler, std::string what)
      : executor_(boost::asio::get_associated_executor(handler)),
        handler_(std::move(handler)),
        what_(std::move(what)) {}
  OneShotContinuation(const OneShotContinuation&) = delete;
  OneShotContinuation& operator=(const OneShotContinuation&) = delete;

  void resume(Values... values) { finish(nullptr, std::move(values)...); }
  void resume(std::exception_ptr error) { finish(std::move(error), Values{}...); }

 private:
  void finish(std::exception_ptr error, Values... values) {
    if (resumed_.exchange(true)) {
      detail::continuationResumedTwice(what_);
    }
    boost::asio::post(executor_, [handler = std::move(handler_), error = std::move(error),
                                  ... values = std::move(values)]() mutable {
      std::move(handler)(std::move(error), std::move(values)...);
    });
  }

  boost::asio::any_io_executor executor_;
  boost::asio::any_completion_handler<Signature> handler_;
  std::string what_;
  std::atomic<bool> resumed_ = false;
};

// Suspends the calling task until the continuation that `start` receives is
// resumed; an error given to it is thrown here. The wait ignores cancellation:
// whatever `start` set going always runs to its end. `what` names the wait in
// the fatal message of a second resume. Build `start` in a named local before
// awaiting the result.
template <class... Values, class Start>
auto awaitContinuation(Start start, std::string what) {
  using Continuation = OneShotContinuation<Values...>;
  auto initiation = [start = std::move(start), what = std::move(what)](auto handler) mutable {
    start(std::make_shared<Continuation>(std::move(handler), std::move(what)));
  };
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                     typename Continuation::Signature>(std::move(initiation),
                                                                       boost::asio::use_awaitable);
}

// As awaitContinuation for a continuation without values, but the error
// given to it is returned instead of thrown (none when it was resumed with
// success), for callers that weigh a failure rather than pass it on.
template <class Start>
boost::asio::awaitable<std::exception_ptr> awaitContinuationError(Start start, std::string what) {
  auto wait = awaitContinuation<>(std::move(start), std::move(what));
  std::exception_ptr failure;
  try {
    co_await std::move(wait);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return failure;
}

}  // namespace vx
