#include <signal.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>

#include "Backend/BackendMain.h"
#include "Backend/ProcessStop.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SingleUiEventBuilder.h"
#include "Backend/Service/UiEventHolder.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {

namespace {

void awaitNextSignal(boost::asio::signal_set& source) {
  source.async_wait([&source](const boost::system::error_code& error, int /*signalNumber*/) {
    if (error) {
      return;
    }
    logWarning("Signal: SIGUSR1");
    boost::asio::co_spawn(platform::poolExecutor(), BackendMain::queueRestartEventForAllDomains(),
                          boost::asio::detached);
    awaitNextSignal(source);
  });
}

// The first SIGTERM or SIGINT asks for the orderly stop; its line comes first
// in the log, before those of the server shutting down. Later ones are taken
// in silence: the stop is under way.
void awaitStopSignal(boost::asio::signal_set& source) {
  source.async_wait([&source](const boost::system::error_code& error, int signalNumber) {
    if (error) {
      return;
    }
    if (!ProcessStop::shared().requested()) {
      logWarning(signalNumber == SIGINT ? "Signal: SIGINT" : "Signal: SIGTERM");
      ProcessStop::shared().request(signalNumber);
    }
    awaitStopSignal(source);
  });
}

}  // namespace

boost::asio::awaitable<void> BackendMain::queueRestartEventForAllDomains() {
  SingleUiEvent event =
      singleUiEvent::make(SingleUiEvent::RESTART_APP, singleUiEvent::Domains::all());
  UiEventHolder::shared().addEventToAllDomains(event);
  uiEventWaiters()->notifyAll();
  co_return;
}

void BackendMain::initSignalHandler() {
  std::signal(SIGUSR1, SIG_IGN);
  // Kept for the life of the process, like the pool that serves it.
  static auto* sigusr1Source = new boost::asio::signal_set(platform::poolExecutor(), SIGUSR1);
  awaitNextSignal(*sigusr1Source);
  static auto* stopSource = new boost::asio::signal_set(platform::poolExecutor());
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    // A stop signal that the starting process set to be ignored stays ignored,
    // as daemons do: a shell starts its background jobs with SIGINT ignored so
    // that Ctrl+C reaches only the foreground.
    struct sigaction inherited {};
    if (::sigaction(signalNumber, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
      stopSource->add(signalNumber);
    }
  }
  awaitStopSignal(*stopSource);
}

}  // namespace vx
