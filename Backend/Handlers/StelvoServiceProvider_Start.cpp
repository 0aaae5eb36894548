#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Backend/Handlers/DomainStartSteps.h"
#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceTaskQueues.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/Errors/PlainRendering.h"
#include "Common/Utilities/Log.h"
#include "Platform/DomainModel.h"

namespace vx {

namespace {

using SettingKey = Setting::SettingKey;
using SettingsMap = std::map<SettingKey, std::string>;

constexpr std::uint32_t testingModeAlwaysEnabled = 1;
constexpr std::uint32_t testingModeInteractive = 2;

// A failure that answers the call with a status instead of failing it.
struct StartRefusal {
  StartResult result;
};

StartResult startResult(StartResults status, std::string message) {
  StartResult result;
  result.set_status(status);
  result.set_message(std::move(message));
  return result;
}

boost::asio::awaitable<void> saveOne(const Domain& domain, SettingKey key, std::string value) {
  Setting setting;
  setting.set_key(key);
  setting.set_value(std::move(value));
  std::vector<Setting> settings{std::move(setting)};
  auto save = Service::saveSettings(domain, std::move(settings));
  co_await std::move(save);
}

boost::asio::awaitable<bool> isNew(const Domain& domain) {
  auto read = [id = domain.id()](platform::DomainModelContext& context) {
    return Service::domainIsNew(id, context);
  };
  auto step = persistentContainer()->perform(read);
  co_return co_await std::move(step);
}

boost::asio::awaitable<void> clearNew(const Domain& domain) {
  auto write = [id = domain.id()](platform::DomainModelContext& context) {
    Service::setDomainNew(id, context, false);
  };
  auto step = persistentContainer()->perform(write);
  co_await std::move(step);
}

// A fresh record starts on a clean File Provider domain: one left under its
// name goes first, with the record tables of that name.
boost::asio::awaitable<void> removeLeftoverProviderDomain(const Domain& domain) {
  auto listing = Service::getFileProviderDomainsRetry();
  const auto fileProviderDomains = co_await std::move(listing);
  const auto found = Service::findFileProviderDomain(fileProviderDomains, domain);
  if (!found) {
    co_return;
  }
  logInfo("Deleting old domain with same name");
  Service::deleteDomainDatabaseFiles(domain);
  auto remove = Service::removeFileProviderDomain(*found, 0, domain);
  co_await std::move(remove);
}

// A setting that Start can do without: a failed save is logged after
// `failurePrefix`, and Start goes on.
boost::asio::awaitable<void> saveOneOrLog(const Domain& domain, SettingKey key, std::string value,
                                          std::string failurePrefix) {
  try {
    auto save = saveOne(domain, key, std::move(value));
    co_await std::move(save);
  } catch (...) {
    logError(failurePrefix + plainRendering(std::current_exception()));
  }
}

// Team folder name, network folder name and team folder account from the
// status the login cached; the account is needed, the names are not.
boost::asio::awaitable<void> storeFolderSettings(const Domain& domain, SettingsMap& settings) {
  auto& holder = SystemStatusHolder::shared();
  if (auto status = holder.systemStatus(domain);
      status && status->teamFolderEnabled && !status->teamFolderName.empty()) {
    settings[Setting::TEAM_FOLDER_NAME] = status->teamFolderName;
    auto save = saveOneOrLog(domain, Setting::TEAM_FOLDER_NAME, status->teamFolderName,
                             "Setting team folder name failed: ");
    co_await std::move(save);
  }
  if (auto status = holder.systemStatus(domain); status && !status->networkFolderName.empty()) {
    auto save = saveOneOrLog(domain, Setting::NETWORK_SHARE_FOLDER_NAME, status->networkFolderName,
                             "Setting network folder name failed: ");
    co_await std::move(save);
  }
  if (settings.count(Setting::TEAM_FOLDER_ACCOUNT) != 0) {
    co_return;
  }
  const auto status = holder.systemStatus(domain);
  std::exception_ptr failure;
  try {
    auto save = saveOne(domain, Setting::TEAM_FOLDER_ACCOUNT,
                        status ? status->teamFolderAccount : std::string());
    co_await std::move(save);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const std::string line = "Getting team folder account name failed: " + plainRendering(failure);
    logError(line);
    throw StartRefusal{startResult(UNABLE_GET_TEAMFOLDER_ACCOUNT, line)};
  }
}

boost::asio::awaitable<void> storeInitialSyncAnchor(const Domain& domain,
                                                    const SettingsMap& settings) {
  if (settings.count(Setting::INIT_SYNC_ANCHOR) != 0) {
    co_return;
  }
  std::exception_ptr failure;
  try {
    auto connect = Service::getConnector(domain, settings, false, 3, true);
    auto connector = co_await std::move(connect);
    auto fetch = Service::getInitialSyncAnchor(connector);
    const std::int64_t anchor = co_await std::move(fetch);
    auto save = saveOne(domain, Setting::INIT_SYNC_ANCHOR, std::to_string(anchor));
    co_await std::move(save);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const std::string line = "Getting inital sync anchor failed: " + plainRendering(failure);
    logError(line);
    throw StartRefusal{startResult(SYNC_STARTUP_FAILED, line)};
  }
}

boost::asio::awaitable<void> runRemoteManagementPass(const Domain& domain,
                                                     const SettingsMap& settings) {
  try {
    auto connect = Service::getConnector(domain, settings, false, 3, true);
    auto connector = co_await std::move(connect);
    auto pass = DomainStartSteps::remoteManagementPass(domain, connector);
    co_await std::move(pass);
  } catch (const std::exception& error) {
    logError("Failed to get RMC config after login: " + errorDescription(error));
  }
}

// Adds the File Provider domain unless one carries the name; a refused first
// add is tried once more without the always-enabled mode.
boost::asio::awaitable<void> mountProviderDomain(const Domain& domain,
                                                 platform::FileProviderDomain fileProviderDomain) {
  auto listing = Service::getFileProviderDomainsRetry();
  const auto fileProviderDomains = co_await std::move(listing);
  if (Service::findFileProviderDomain(fileProviderDomains, domain)) {
    co_return;
  }
  logInfo("Adding new domain to provider");
  Service::deleteDomainDatabaseFiles(domain);
  const auto registry = fileProviderDomainManager();
  try {
    registry->addDomain(fileProviderDomain);
    co_return;
  } catch (const std::exception&) {
  }
  fileProviderDomain.testingModes &= ~testingModeAlwaysEnabled;
  registry->addDomain(fileProviderDomain);
}

// Marks the domain known and, for a full start, mounts it, under the domain's mount gate:
// a removal that runs meanwhile waits, and then takes the mounted domain away.
boost::asio::awaitable<void> markKnownAndMount(
    Domain domain, std::optional<platform::FileProviderDomain> fileProviderDomain) {
  auto markKnown = clearNew(domain);
  co_await std::move(markKnown);
  if (fileProviderDomain) {
    auto mount = mountProviderDomain(domain, std::move(*fileProviderDomain));
    co_await std::move(mount);
  }
}

// Every step after the display name; a failure it throws fails the call.
boost::asio::awaitable<StartResult> startDomain(StartParams request, std::string displayName) {
  const Domain& domain = request.domain();
  platform::FileProviderDomain fileProviderDomain;
  fileProviderDomain.identifier = domain.name();
  fileProviderDomain.displayName = displayName;
  fileProviderDomain.testingModes = testingModeAlwaysEnabled;
  if (isTestMode()) {
    logInfo("Starting domain in test mode");
    if (request.interactivescheduling()) {
      fileProviderDomain.testingModes |= testingModeInteractive;
    }
  }
  auto readNew = isNew(domain);
  if (co_await std::move(readNew)) {
    auto removeLeftover = removeLeftoverProviderDomain(domain);
    co_await std::move(removeLeftover);
  }
  auto read = Service::getSettingValues(domain, true);
  SettingsMap settings = co_await std::move(read);
  if (settings.count(Setting::RMCID) == 0) {
    auto machine = Service::getMachineUniqueId();
    std::string rmcId = co_await std::move(machine);
    settings[Setting::RMCID] = rmcId;
    auto save = saveOne(domain, Setting::RMCID, std::move(rmcId));
    co_await std::move(save);
  }
  auto login = Service::loginDomainQueued(domain, std::nullopt, true);
  const LoginOutcome outcome = co_await std::move(login);
  if (outcome.status != OK) {
    co_return startResult(outcome.status, outcome.message);
  }
  if (outcome.cookies) {
    settings[Setting::COOKIES] = *outcome.cookies;
  }
  try {
    auto folders = storeFolderSettings(domain, settings);
    co_await std::move(folders);
    auto anchor = storeInitialSyncAnchor(domain, settings);
    co_await std::move(anchor);
  } catch (const StartRefusal& refusal) {
    co_return refusal.result;
  }
  if (!request.loginonly()) {
    auto remoteManagement = runRemoteManagementPass(domain, settings);
    co_await std::move(remoteManagement);
  }
  std::optional<platform::FileProviderDomain> toMount;
  if (!request.loginonly()) toMount = std::move(fileProviderDomain);
  const auto gate = mountGates().queue(domain.id());
  auto settle = gate->run([&] { return markKnownAndMount(domain, std::move(toMount)); });
  co_await std::move(settle);
  domainsWaiters()->notifyAll();
  if (request.loginonly()) {
    co_return startResult(OK, "");
  }
  auto level = DomainStartSteps::applyLogLevel(domain);
  co_await std::move(level);
  handlerTimings().startBackgroundWork(domain);
  co_return startResult(OK, "");
}

boost::asio::awaitable<StartResult> startBody(StartParams request) {
  const Domain& domain = request.domain();
  logInfo("Starting domain name " + domain.name() + " id " + domain.id() + "...");
  // Without its display name the domain is not started at all.
  auto name = Service::setDomainDisplayName(domain);
  std::string displayName = co_await std::move(name);
  std::exception_ptr failure;
  try {
    auto start = startDomain(request, std::move(displayName));
    co_return co_await std::move(start);
  } catch (...) {
    failure = std::current_exception();
  }
  logError("Error adding domain " + domain.name() + ": " + errorDescription(failure));
  std::rethrow_exception(failure);
}

}  // namespace

grpc::ServerUnaryReactor* StelvoServiceProvider::Start(grpc::CallbackServerContext* context,
                                                       const StartParams* request,
                                                       StartResult* reply) {
  return startUnaryTask(context, request, reply, startBody);
}

}  // namespace vx
