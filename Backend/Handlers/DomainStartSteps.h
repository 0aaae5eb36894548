#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "Platform/DomainModel.h"
#include "Platform/DomainModelContext.h"
#include "stelvo_domains.pb.h"

namespace vx {

class VaultrixREST;

// The steps of adding and starting a domain that belong to managed
// configuration, remote management and the background work. AddDomain and
// Start call them here only, so each has one place of call.
class DomainStartSteps {
 public:
  // Inside AddDomain's store step, which saves: the mass-deployment values the
  // new record lacks.
  static void applyMassDeploymentSettings(const platform::DbDomain& record,
                                          platform::DomainModelContext& context);
  // The domain's override list, for its later settings reads.
  static boost::asio::awaitable<void> loadOverrideSettings(Domain domain);
  // The process's minimum log level from the domain's LOG_LEVEL.
  static boost::asio::awaitable<void> applyLogLevel(Domain domain);
  // One remote-management pass right after a login: fetch, confirm, carry out.
  static boost::asio::awaitable<void> remoteManagementPass(Domain domain,
                                                           std::shared_ptr<VaultrixREST> connector);
  // The domain's background work, each part in a task of its own, in this
  // order: remote-management poller, push channel, settings from the system
  // status, application images. Returns at once.
  static void startBackgroundWork(const Domain& domain);
};

}  // namespace vx
