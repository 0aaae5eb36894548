#include "Backend/Handlers/DomainStartSteps.h"

#include "Backend/Service/Service.h"

namespace vx {

// Managed configuration, the log level, the remote-management pass and its
// poller, the settings from the system status and the application images are
// not in the backend yet: until they are, these steps do nothing.

void DomainStartSteps::applyMassDeploymentSettings(const platform::DbDomain& /*record*/,
                                                   platform::DomainModelContext& /*context*/) {}

boost::asio::awaitable<void> DomainStartSteps::loadOverrideSettings(Domain /*domain*/) {
  co_return;
}

boost::asio::awaitable<void> DomainStartSteps::applyLogLevel(Domain /*domain*/) {
  co_return;
}

boost::asio::awaitable<void> DomainStartSteps::remoteManagementPass(
    Domain /*domain*/, std::shared_ptr<VaultrixREST> /*connector*/) {
  co_return;
}

void DomainStartSteps::startBackgroundWork(const Domain& domain) {
  Service::startWebSocketInTask(domain);
}

}  // namespace vx
