#include "Backend/RemoteManagement/RMCCommandTask.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdint>

#include "Backend/Service/BackgroundTimings.h"
#include "Backend/Service/Service.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/CallTimeTracker.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {
namespace {

std::uint64_t uptimeNanoseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// A failure inside a started task never leaves it: the task was not waited for.
void logTaskFailure(const std::exception_ptr& failure) {
  if (failure) logErrorDescribing("RMC command processing: ", failure);
}

}  // namespace

void RMCCommandTask::run(Domain domain, std::shared_ptr<VaultrixREST> connector) {
  boost::asio::co_spawn(platform::poolExecutor(),
                        pollingLoop(std::move(domain), std::move(connector)), logTaskFailure);
}

boost::asio::awaitable<void> RMCCommandTask::pollingLoop(Domain domain,
                                                         std::shared_ptr<VaultrixREST> connector) {
  auto lookUp = CallTimeTracker::tracker(domain.id());
  const std::shared_ptr<CallTimeTracker> tracker = co_await std::move(lookUp);
  for (;;) {
    const std::uint64_t started = uptimeNanoseconds();
    std::exception_ptr failure;
    try {
      auto fetch = connector->getRMCCommands();
      std::vector<RMCCommand> commands = co_await std::move(fetch);
      if (!commands.empty()) {
        auto ack = connector->ackRMCCommandsInternal(commands);
        if (!(co_await std::move(ack))) commands.clear();
      }
      const std::uint64_t elapsed = uptimeNanoseconds() - started;
      if (commands.empty() && tracker->addTrackedTime(elapsed)) {
        tracker->storeToSettings();
      }
      auto processing = processRMCCommands(domain, connector, std::move(commands));
      co_await std::move(processing);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) logErrorDescribing("RMC command processing: ", failure);
    boost::asio::steady_timer sleep(co_await boost::asio::this_coro::executor,
                                    backgroundTimings().rmcPollInterval);
    co_await sleep.async_wait(boost::asio::use_awaitable);
  }
}

boost::asio::awaitable<void> RMCCommandTask::fetchAndProcessOnce(
    Domain domain, std::shared_ptr<VaultrixREST> connector) {
  auto fetch = connector->getRMCCommands();
  std::vector<RMCCommand> commands = co_await std::move(fetch);
  if (!commands.empty()) {
    auto ack = connector->ackRMCCommandsInternal(commands);
    if (!(co_await std::move(ack))) commands.clear();
  }
  auto processing =
      processRMCCommands(std::move(domain), std::move(connector), std::move(commands));
  co_await std::move(processing);
}

boost::asio::awaitable<void> RMCCommandTask::processRMCCommands(
    Domain domain, std::shared_ptr<VaultrixREST> connector, std::vector<RMCCommand> commands) {
  for (const RMCCommand& command : commands) {
    const std::string& id = command.remote_command_id;
    if (id == "10000") {
      auto shown = showMessage(command.message, domain);
      co_await std::move(shown);
    } else if (id == "10001") {
      auto wiped = wipeAndAbortLoginKey(command.message, domain);
      co_await std::move(wiped);
    } else if (id == "10002") {
      auto ejected = ejectDataAndLogOut(command.message, domain);
      co_await std::move(ejected);
    } else if (id == "10008") {
      mobileHideOpenWith();
    } else if (id == "10012") {
      boost::asio::co_spawn(platform::poolExecutor(), sendLogs(connector, command.payload),
                            logTaskFailure);
    } else if (id == "10013") {
      auto applied = Service::applyConfigFromXML(domain, command.payload);
      co_await std::move(applied);
    } else {
      logWarning("RMC command with unknown remote command id = \"" + id + "\"");
    }
  }
}

}  // namespace vx
