#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "Backend/Service/Service.h"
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
                          if (failure) logErrorDescribing("Domain task failed: ", failure);
                        });
}

}  // namespace vx
