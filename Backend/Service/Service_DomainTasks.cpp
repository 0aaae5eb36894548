/*
 * Runs work for a domain in the background, detached from the caller, on the pool executor. The
 * starters hand an operation to startDomainTask, which spawns one coroutine for it; nobody waits
 * for the result, so a failure ends in the log. startRMC is one such operation: it builds a
 * connector from the domain's settings first and then gives both to the command task.
 */
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "Backend/RemoteManagement/RMCCommandTask.h"
#include "Backend/Service/Service.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"

namespace vx {
namespace {

// The task owns its copy of the domain and of the operation for its whole run.
boost::asio::awaitable<void> runDomainTask(
    Domain domain, std::function<boost::asio::awaitable<void>(Domain)> operation) {
  auto running = operation(std::move(domain));
  co_await std::move(running);
}

}  // namespace

void Service::startDomainTask(Domain domain,
                              std::function<boost::asio::awaitable<void>(Domain)> operation) {
  boost::asio::co_spawn(platform::poolExecutor(),
                        runDomainTask(std::move(domain), std::move(operation)),
                        [](const std::exception_ptr& failure) {
                          // A detached coroutine has no awaiter, so this handler is the last place
                          // where its exception can be seen. The pointer is null when the
                          // operation succeeded.
                          if (failure) logErrorDescribing("Domain task failed: ", failure);
                        });
}

boost::asio::awaitable<std::shared_ptr<VaultrixREST>> Service::getBackgroundConnector(
    Domain domain) {
  // The domain is passed unmoved here, because the connector build below still needs it.
  auto read = getSettingValues(domain, true);
  auto settings = co_await std::move(read);
  auto build = getConnector(std::move(domain), std::move(settings), true, 3, true);
  co_return co_await std::move(build);
}

boost::asio::awaitable<void> Service::startRMC(Domain domain) {
  std::shared_ptr<VaultrixREST> connector;
  std::exception_ptr failure;
  try {
    auto build = getBackgroundConnector(domain);
    connector = co_await std::move(build);
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed connector build ends here with a log line, so the command task is not started without
  // a connector.
  if (failure) {
    logError("Starting RMC heartbeat for domain " + domain.name() +
             " failed: " + errorDescription(failure));
    co_return;
  }
  RMCCommandTask::run(std::move(domain), std::move(connector));
}

void Service::startRMCInTask(Domain domain) {
  startDomainTask(std::move(domain), startRMC);
}

void Service::setSettingsFromSystemStatusInTask(Domain domain) {
  startDomainTask(std::move(domain), setSettingsFromSystemStatusInternal);
}

void Service::downloadApplicationImagesInTask(Domain domain) {
  startDomainTask(std::move(domain), downloadApplicationImagesAndSetSettings);
}

}  // namespace vx
