/*
 * Watches a channel for silence in two stages: a sleep and a ping, then a second sleep and a
 * reconnect. Every restart cancels the current timer and starts a new one from the beginning, so
 * an action runs only when no restart came in time. Each timer is a coroutine on the pool that
 * owns itself until it ends.
 */
#include "Backend/Push/WSEventListener.h"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "Backend/Service/BackgroundTimings.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {

// One started timer task. Its sleeps and its cancellation meet on one strand,
// so a cancel that arrives after a sleep ended is still seen before acting.
class WSEventListener::Timer : public std::enable_shared_from_this<Timer> {
 public:
  Timer() : strand_(boost::asio::make_strand(platform::poolExecutor())), sleep_(strand_) {}

  void start(Action runRtmPing, Action restartConnection) {
    // Read once per start, so a running timer keeps the limits it began with.
    const BackgroundTimings timings = backgroundTimings();
    auto body = run(shared_from_this(), std::move(runRtmPing), std::move(restartConnection),
                    timings.webSocketSilence, timings.webSocketPingWait);
    // An exception thrown by an action ends the timer and is dropped here.
    boost::asio::co_spawn(strand_, std::move(body), [](const std::exception_ptr&) {});
  }

  void cancel() {
    // The flag takes effect at once from whichever thread cancels. The sleep is cancelled on the
    // strand because a steady_timer must not be used from two threads at the same time.
    cancelled_ = true;
    boost::asio::post(strand_, [self = shared_from_this()] { self->sleep_.cancel(); });
  }

 private:
  // The task keeps its timer alive while it runs.
  static boost::asio::awaitable<void> run(std::shared_ptr<Timer> self, Action runRtmPing,
                                          Action restartConnection,
                                          std::chrono::nanoseconds silenceLimit,
                                          std::chrono::nanoseconds waitAfterPing) {
    auto first = self->sleep(silenceLimit);
    if (!co_await std::move(first)) co_return;
    logDebug("No ws event received - will send rtmping and wait 1 min for response.");
    runRtmPing();
    auto second = self->sleep(waitAfterPing);
    if (!co_await std::move(second)) co_return;
    logDebug("No ws event received after rtmping - restarting the ws connection.");
    restartConnection();
  }

  // False when the timer was cancelled before or during the sleep.
  boost::asio::awaitable<bool> sleep(std::chrono::nanoseconds duration) {
    // No suspension lies between this check and the wait, so a cancel posted in between runs
    // afterwards and finds the wait pending.
    if (cancelled_) co_return false;
    sleep_.expires_after(duration);
    // A cancelled wait reports an error, which is redirected so that it does not throw; the flag
    // decides the result.
    boost::system::error_code ignored;
    auto redirect = boost::asio::redirect_error(boost::asio::use_awaitable, ignored);
    co_await sleep_.async_wait(redirect);
    co_return !cancelled_;
  }

  boost::asio::strand<boost::asio::any_io_executor> strand_;
  boost::asio::steady_timer sleep_;
  std::atomic<bool> cancelled_{false};
};

WSEventListener::~WSEventListener() {
  // Releasing the pointer alone would not stop a running timer, which holds itself.
  if (task_) task_->cancel();
}

void WSEventListener::restartTask(const Domain&, Action runRtmPing, Action restartConnection) {
  logDebug("Restarted the ws event listener timer because the event has been received.");
  if (task_) task_->cancel();
  task_ = std::make_shared<Timer>();
  task_->start(std::move(runRtmPing), std::move(restartConnection));
}

}  // namespace vx
