/*
 * Drives the periodic update check as one endless coroutine around UpdateCheck, which is built
 * once and reused for every pass.
 */
#include "Backend/AutoUpdate/Autoupdate.h"
#include "Backend/AutoUpdate/UpdateCheck.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/SleepFor.h"

namespace vx {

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
  // Copied out first, because the configuration is moved into the check on the next line.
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
    // Outside the try block, so a failure of the wait itself, unlike one of a pass, leaves the
    // loop and ends the coroutine.
    co_await sleepFor(delays.interval);
  }
}

}  // namespace vx
