#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Errors/NetworkErrorManagerRegistry.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/SleepFor.h"
#include "Platform/Executors.h"

namespace vx {

namespace {

constexpr std::uint32_t disconnectTemporarily = 1;

std::int64_t removalModeOf(const RemoveDomainParams& request) {
  if (request.has_domainremovalmode() &&
      AFPDomainRemovalMode_IsValid(static_cast<int>(request.domainremovalmode()))) {
    return static_cast<std::int64_t>(request.domainremovalmode());
  }
  return REMOVE_ALL;
}

// The server is told first that the session ends; an unreachable server costs
// at most the request timeout, never the removal.
boost::asio::awaitable<void> lockSession(const Domain& domain,
                                         std::map<Setting::SettingKey, std::string> settings) {
  if (settings.count(Setting::PROFILENAME) == 0 || settings.count(Setting::SERVERURL) == 0) {
    logDebug("No profilename or serverurl yet, not trying to lockSession");
    co_return;
  }
  auto connect = Service::getConnector(domain, std::move(settings), false, 0, false);
  const auto connector = co_await std::move(connect);
  connector->setRequestTimeout(handlerTimings().lockSessionTimeoutSeconds);
  try {
    auto lock = connector->lockSessionInternal();
    co_await std::move(lock);
  } catch (const std::exception& error) {
    logWarning("Lock session failed: " + errorDescription(error));
  }
}

boost::asio::awaitable<EmptyResult> removeDomainBody(RemoveDomainParams request) {
  const Domain& domain = request.domain();
  const std::int64_t mode = removalModeOf(request);
  auto read = Service::getSettingValues(domain, true);
  auto settings = co_await std::move(read);
  auto lock = lockSession(domain, std::move(settings));
  co_await std::move(lock);
  auto removal = Service::performDomainRemoval(domain, mode, false);
  co_await std::move(removal);
  NetworkErrorManagerRegistry::shared().removeManager(domain);
  co_return EmptyResult();
}

// Exit's answer, with the moment it has gone out.
class ExitReactor : public grpc::ServerUnaryReactor {
 public:
  explicit ExitReactor(std::shared_ptr<std::promise<void>> sent) : sent_(std::move(sent)) {}

  void OnDone() override {
    sent_->set_value();
    delete this;
  }

 private:
  std::shared_ptr<std::promise<void>> sent_;
};

boost::asio::awaitable<void> disconnectMountedDomains() {
  auto list = Service::getDomains(false, false);
  const Domains mounted = co_await std::move(list);
  const auto registry = fileProviderDomainManager();
  for (const auto& domain : mounted.domains()) {
    if (!registry->manager(domain.name())) {
      logError("Could not get manager for domain on Exit");
      handlerTimings().endProcess(0);
      co_return;
    }
    auto text = Service::localizedString(domain, "APP_AFP_DISCONNECTED");
    const std::string reason = co_await std::move(text);
    registry->disconnectDomain(domain.name(), reason, disconnectTemporarily);
  }
}

boost::asio::awaitable<void> exitSequence(std::shared_future<void> replySent) {
  // The code 0 goes out before the process ends, unless the client has gone.
  if (replySent.wait_for(handlerTimings().exitReplyWait) != std::future_status::ready) {
    logWarning("Exit: the reply did not go out in time; ending anyway");
  }
  try {
    auto disconnect = disconnectMountedDomains();
    co_await std::move(disconnect);
    auto rest = sleepFor(handlerTimings().exitPause);
    co_await std::move(rest);
  } catch (const std::exception& error) {
    logError("Exit stopped, the backend keeps running: " + errorDescription(error));
    co_return;
  }
  handlerTimings().endProcess(0);
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::RemoveDomain(grpc::CallbackServerContext* context,
                                                              const RemoveDomainParams* request,
                                                              EmptyResult* reply) {
  return startCheckedUnaryTask(context, request, reply, requireDomainSet<RemoveDomainParams>,
                               FailureLine{}, removeDomainBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::Exit(grpc::CallbackServerContext* /*context*/,
                                                      const EmptyParams* /*request*/,
                                                      ExitResult* reply) {
  auto sent = std::make_shared<std::promise<void>>();
  std::shared_future<void> replySent = sent->get_future().share();
  auto* reactor = new ExitReactor(std::move(sent));
  reply->set_code(0);
  reactor->Finish(grpc::Status::OK);
  boost::asio::co_spawn(platform::poolExecutor(), exitSequence(std::move(replySent)),
                        boost::asio::detached);
  return reactor;
}

}  // namespace vx
