#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Backend/Handlers/DomainStartSteps.h"
#include "Backend/Handlers/GenerationLoop.h"
#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/SleepFor.h"
#include "Platform/BundleInfo.h"
#include "Platform/DomainModel.h"

namespace vx {

namespace {

// The highest name counter that AddDomain has handed out in this process.
std::atomic<std::int64_t>& lastDomainCounter() {
  static std::atomic<std::int64_t> counter{0};
  return counter;
}

// A cancelled pause still ends in the retry.
boost::asio::awaitable<void> waitBeforeRetry(std::chrono::nanoseconds delay) {
  try {
    co_await sleepFor(delay);
  } catch (const boost::system::system_error&) {
  }
}

boost::asio::awaitable<Domains> getDomainsBody(GetDomainsParams request) {
  auto list = Service::getDomains(request.withnew(), true);
  Domains domains = co_await std::move(list);
  auto check = Service::needsMountWait(domains);
  if (co_await std::move(check)) {
    logWarning(
        "Detected domain that was previously mounted that is not mounted now. Retrying getting "
        "mounted state in 2s...");
    auto pause = waitBeforeRetry(handlerTimings().mountRetryDelay);
    co_await std::move(pause);
    auto again = Service::getDomains(request.withnew(), true);
    domains = co_await std::move(again);
  }
  co_return domains;
}

boost::asio::awaitable<Domain> getDomainByNameBody(DomainName request) {
  auto lookup = Service::getDomain(request.name());
  co_return co_await std::move(lookup);
}

struct SentDomainHash {
  std::size_t operator()(const StelvoServiceProvider::SentDomain& sent) const {
    const double created = sent.created == 0.0 ? 0.0 : sent.created;
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof created);
    std::memcpy(&bits, &created, sizeof bits);
    const std::size_t seed = std::hash<std::string>()(sent.id);
    return seed ^
           (std::hash<std::uint64_t>()(bits) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  }
};

using SentDomains = std::unordered_set<StelvoServiceProvider::SentDomain, SentDomainHash>;

StelvoServiceProvider::SentDomain sentDomainOf(const Domain& domain) {
  return {domain.id(), domain.created()};
}

// One pass of a domain stream: the mounted domains not sent yet, in one
// message; a domain that left the list is forgotten so that it is sent again
// when it comes back.
class DomainsStreamPass {
 public:
  explicit DomainsStreamPass(bool withNew) : withNew_(withNew) {}

  boost::asio::awaitable<void> operator()(StreamCall<Domains>& call) {
    auto list = Service::getDomains(withNew_, false);
    const Domains listed = co_await std::move(list);
    const std::vector<Domain> unsent = StelvoServiceProvider::filterUnsentDomains(
        listed, [this](const auto& sent) { return sent_.count(sent) != 0; });
    SentDomains present;
    for (const auto& domain : listed.domains()) {
      present.insert(sentDomainOf(domain));
    }
    std::erase_if(sent_, [&present](const auto& sent) { return present.count(sent) == 0; });
    if (unsent.empty()) {
      co_return;
    }
    Domains message;
    for (const auto& domain : unsent) {
      *message.add_domains() = domain;
      sent_.insert(sentDomainOf(domain));
    }
    call.send(std::move(message));
  }

 private:
  bool withNew_;
  SentDomains sent_;
};

boost::asio::awaitable<grpc::Status> getDomainsStreamBody(
    GetDomainsParams request, std::shared_ptr<StreamCall<Domains>> call) {
  DomainsStreamPass pass(request.withnew());
  auto loop = runGenerationLoop(std::move(call), domainsWaiters(), std::move(pass),
                                "Error sending new domains");
  co_return co_await std::move(loop);
}

std::string bundleIdForNames() {
  auto value = platform::bundleInfoValue("APP_BUNDLE_ID");
  if (!value) {
    throw HandlerError("No APP_BUNDLE_ID in the bundle information");
  }
  return *value;
}

// Inside the store step: the first free name, in test mode never a counter
// handed out before in this process; the record inserted and saved.
Domain insertNewDomain(platform::DomainModelContext& context, const std::string& bundleId) {
  const bool testMode = isTestMode();
  const std::string prefix = bundleId + "#" + (testMode ? socketSlotPrefix() : std::string());
  std::int64_t counter = 0;
  std::string name;
  for (;; ++counter) {
    name = prefix + std::to_string(counter);
    if (!context.fetchDomains(name).empty()) {
      continue;
    }
    if (!testMode || counter > lastDomainCounter().load()) {
      break;
    }
  }
  if (lastDomainCounter().load() < counter) {
    lastDomainCounter().store(counter);
  }
  const double created =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto record = context.insertDomain(name, created);
  DomainStartSteps::applyMassDeploymentSettings(record, context);
  context.save();
  Domain reply;
  reply.set_id(Service::domainId(record));
  reply.set_name(record.name);
  reply.set_state(Domain::NEW);
  reply.set_created(0);
  return reply;
}

boost::asio::awaitable<Domain> addDomainBody(EmptyParams /*request*/) {
  auto insert = [](platform::DomainModelContext& context) {
    return insertNewDomain(context, bundleIdForNames());
  };
  auto step = persistentContainer()->perform(insert);
  Domain reply = co_await std::move(step);
  Service::deleteDomainDatabaseFiles(reply);
  logInfo("Added domain id " + reply.id());
  auto overrides = DomainStartSteps::loadOverrideSettings(reply);
  co_await std::move(overrides);
  co_return reply;
}

// After the answer, in the call's task: the log files start afresh, at the
// new domain's level.
boost::asio::awaitable<void> restartLogging(Domain domain) {
  resetLogConfigs();
  try {
    auto level = DomainStartSteps::applyLogLevel(domain);
    co_await std::move(level);
  } catch (const std::exception& error) {
    logWarning("Setting the log level of the new domain failed: " + errorDescription(error));
  }
}

}  // namespace

std::vector<Domain> StelvoServiceProvider::filterUnsentDomains(
    const Domains& listed, const std::function<bool(const SentDomain&)>& wasSent) {
  std::vector<Domain> unsent;
  for (const auto& domain : listed.domains()) {
    if (!wasSent(sentDomainOf(domain))) {
      unsent.push_back(domain);
    }
  }
  return unsent;
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetDomains(grpc::CallbackServerContext* context,
                                                            const GetDomainsParams* request,
                                                            Domains* reply) {
  return startUnaryTask(context, request, reply, getDomainsBody,
                        FailureLine{"getDomains failure: "});
}

grpc::ServerUnaryReactor* StelvoServiceProvider::GetDomainByName(
    grpc::CallbackServerContext* context, const DomainName* request, Domain* reply) {
  return startUnaryTask(context, request, reply, getDomainByNameBody);
}

grpc::ServerWriteReactor<Domains>* StelvoServiceProvider::GetDomainsStream(
    grpc::CallbackServerContext* /*context*/, const GetDomainsParams* request) {
  return startStream<Domains>(request, getDomainsStreamBody);
}

grpc::ServerUnaryReactor* StelvoServiceProvider::AddDomain(grpc::CallbackServerContext* context,
                                                           const EmptyParams* request,
                                                           Domain* reply) {
  return startUnaryTaskThen(context, request, reply, addDomainBody, restartLogging);
}

}  // namespace vx
