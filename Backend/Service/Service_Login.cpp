/*
 * Runs a domain's login, either directly or through the login queue kept under the domain's id, so
 * that queued logins of one domain share one queue.
 */
#include "Backend/Service/DomainLogin.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceTaskQueues.h"

namespace vx {

boost::asio::awaitable<LoginOutcome> Service::loginDomain(
    Domain domain, std::optional<std::int64_t> cookieGeneration, bool fromDomainInit) {
  // The login object lives in this coroutine's frame, so run() has to be awaited here rather than
  // returned.
  DomainLogin login(std::move(domain), cookieGeneration, fromDomainInit);
  co_return co_await login.run();
}

boost::asio::awaitable<LoginOutcome> Service::loginDomainQueued(
    Domain domain, std::optional<std::int64_t> cookieGeneration, bool fromDomainInit) {
  const auto queue = loginQueues().queue(domain.id());
  auto operation = [domain, cookieGeneration, fromDomainInit] {
    return loginDomain(domain, cookieGeneration, fromDomainInit);
  };
  auto queued = queue->run(std::move(operation));
  co_return co_await std::move(queued);
}

}  // namespace vx
