#include "Backend/Service/Service.h"

// The steps of a domain's start that the push channel, remote management and
// the managed configuration bring: until they are in, each one does nothing.
namespace vx {

void Service::applyMassDeploymentSettings(const platform::DbDomain& /*record*/,
                                          platform::DomainModelContext& /*context*/) {}

boost::asio::awaitable<void> Service::loadOverrideSettings(Domain /*domain*/) {
  co_return;
}

boost::asio::awaitable<void> Service::getAndChangeLogVerbosityLevelInternal(Domain /*domain*/) {
  co_return;
}

boost::asio::awaitable<void> Service::fetchAndProcessRMCCommandsOnce(
    Domain /*domain*/, std::shared_ptr<VaultrixREST> /*connector*/) {
  co_return;
}

void Service::startRMCInTask(const Domain& /*domain*/) {}
void Service::startWebSocketInTask(const Domain& /*domain*/) {}
void Service::setSettingsFromSystemStatusInTask(const Domain& /*domain*/) {}
void Service::downloadApplicationImagesInTask(const Domain& /*domain*/) {}

}  // namespace vx
