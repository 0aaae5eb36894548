#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Backend/AutoUpdate/UpdateCheck.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

// A cancelled task ends here with the timer's cancellation failure.
boost::asio::awaitable<void> sleepFor(std::chrono::nanoseconds delay) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, delay);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace

const std::string& Autoupdate::feedURL() {
  static const std::string url = AutoupdateConfiguration::process().feedURL();
  return url;
}

boost::asio::awaitable<void> Autoupdate::run(AutoupdateConfiguration configuration,
                                             SystemStatusHolder& systemStatus,
                                             AutoupdateHolder& updates,
                                             std::shared_ptr<ContinuationWaiters> waiters) {
  if (configuration.runningVersion == "0.0.0") {
    throw CustomError("App version is unset. Stopping autoupdate checker");
  }
  const AutoupdateDelays delays = configuration.delays;
  const UpdateCheck check(std::move(configuration), systemStatus, updates, std::move(waiters));
  check.pruneDownloads();
  co_await sleepFor(delays.firstCheck);
  for (;;) {
    try {
      co_await check.pass();
    } catch (const std::exception& failure) {
      logWarning("Autoupdate check failed with: " + errorDescription(failure));
    }
    co_await sleepFor(delays.interval);
  }
}

}  // namespace vx
