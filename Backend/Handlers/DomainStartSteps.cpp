#include "Backend/Handlers/DomainStartSteps.h"

#include "Backend/RemoteManagement/RMCCommandTask.h"
#include "Backend/Service/Service.h"

namespace vx {

void DomainStartSteps::applyMassDeploymentSettings(const platform::DbDomain& record,
                                                   platform::DomainModelContext& context) {
  Service::applyMassDeploymentSettings(record, context);
}

boost::asio::awaitable<void> DomainStartSteps::loadOverrideSettings(Domain domain) {
  auto load = Service::loadOverrideSettings(std::move(domain));
  co_await std::move(load);
}

boost::asio::awaitable<void> DomainStartSteps::applyLogLevel(Domain domain) {
  auto apply = Service::getAndChangeLogVerbosityLevelInternal(std::move(domain));
  co_await std::move(apply);
}

boost::asio::awaitable<void> DomainStartSteps::remoteManagementPass(
    Domain domain, std::shared_ptr<VaultrixREST> connector) {
  auto pass = RMCCommandTask::fetchAndProcessOnce(std::move(domain), std::move(connector));
  co_await std::move(pass);
}

void DomainStartSteps::startBackgroundWork(const Domain& domain) {
  Service::startRMCInTask(domain);
  Service::startWebSocketInTask(domain);
  Service::setSettingsFromSystemStatusInTask(domain);
  Service::downloadApplicationImagesInTask(domain);
}

}  // namespace vx
