#include <filesystem>
#include <stdexcept>

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Backend/BackendMain.h"
#include "Backend/Push/WSConnectorsHolder.h"
#include "Backend/RemoteManagement/RMCCommandTask.h"
#include "Backend/Service/BackgroundTimings.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/ServerDateFormatter.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/SleepFor.h"

namespace vx {
namespace {

boost::asio::awaitable<Domains> mountedDomains() {
  auto listing = Service::getDomains(false, false);
  co_return co_await std::move(listing);
}

// The images are looked for in the container itself, where the downloads do
// not put them, so a domain with all three paths is still asked to download.
bool applicationImagesPresent(const std::map<Setting::SettingKey, std::string>& settings) {
  for (const auto key : {Setting::PROFILE_IMAGE_PATH, Setting::BRAND_IMAGE_LIGHT_PATH,
                         Setting::BRAND_IMAGE_DARK_PATH}) {
    if (!settings.contains(key)) return false;
  }
  const auto container = Constants::appGroupContainerURL();
  if (!container) throw std::runtime_error("No AppDir");
  for (const char* name : {"profileImg.png", "brandImgLight.png", "brandImgDark.png"}) {
    if (!std::filesystem::exists(*container / name)) return false;
  }
  return true;
}

}  // namespace

boost::asio::awaitable<void> BackendMain::startupChain() {
  std::exception_ptr failure;
  try {
    logInfo("Reconnecting domains...");
    co_await reconnectDomains();
    co_await setMassDeploymentSettingsFromPlist();
    co_await getAndChangeLogVerbosityLevel();
    co_await startRMC();
    for (;;) {
      std::exception_ptr attemptFailure;
      try {
        co_await getSystemStatusAtStartup();
      } catch (...) {
        attemptFailure = std::current_exception();
      }
      if (!attemptFailure) break;
      const auto retry = backgroundTimings().startupStatusRetry;
      logInfo(
          "Error getting system status at startup and setting settings from it. Continuing with "
          "last settings: " +
          errorDescription(attemptFailure) + ". Retrying in " + secondsText(retry) + "...");
      auto pause = sleepFor(retry);
      co_await std::move(pause);
    }
    co_await setSettingsFromSystemStatus();
    co_await startWebSocket();
    co_await downloadApplicationImagesAndSetSettingsIfNotPresent();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logErrorDescribing("Unhandled error in startup: ", failure);
    co_return;
  }
  try {
    co_await setAutoupdateResult();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logWarningDescribing("Error setting auto-update result on server after startup: ", failure);
  }
}

boost::asio::awaitable<void> BackendMain::reconnectDomains() {
  logDebug("reconnectDomains");
  const Domains domains = co_await mountedDomains();
  for (const Domain& domain : domains.domains()) {
    logInfo("Attempting to reconnect mounted domain: " + domain.name());
    if (domain.state() != Domain::MOUNTED) continue;
    // Read for the File Provider domain's description; a failure ends the chain.
    auto read = Service::getSettingValues(domain, false);
    co_await std::move(read);
    const auto registry = fileProviderDomainManager();
    if (!registry->manager(domain.name())) continue;
    try {
      registry->reconnectDomain(domain.name());
    } catch (const std::exception& error) {
      logWarning("Error reconnecting domain " + domain.name() + ": " + errorDescription(error));
    }
  }
}

boost::asio::awaitable<void> BackendMain::setMassDeploymentSettingsFromPlist() {
  auto listing = Service::getDomains(true, true);
  const Domains domains = co_await std::move(listing);
  for (const Domain& domain : domains.domains()) {
    logInfo("Attempting to set settings from plist for domain " + domain.name());
    const std::string id = domain.id();
    auto apply = persistentContainer()->perform([id](platform::DomainModelContext& context) {
      const platform::DbDomain record = Service::getDbDomain(id, context);
      Service::applyMassDeploymentSettings(record, context);
      context.save();
    });
    co_await std::move(apply);
    auto load = Service::loadOverrideSettings(domain);
    co_await std::move(load);
  }
}

boost::asio::awaitable<void> BackendMain::getAndChangeLogVerbosityLevel() {
  const Domains domains = co_await mountedDomains();
  std::exception_ptr failure;
  try {
    for (const Domain& domain : domains.domains()) {
      logInfo("Attempting to set logger verbosity level for domain " + domain.name());
      auto change = Service::getAndChangeLogVerbosityLevelInternal(domain);
      co_await std::move(change);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logErrorDescribing("Failed to change log verbosity level: ", failure);
}

boost::asio::awaitable<void> BackendMain::startRMC() {
  const Domains domains = co_await mountedDomains();
  std::exception_ptr failure;
  try {
    for (const Domain& domain : domains.domains()) {
      logInfo("Attempting to start RMC client for domain " + domain.name());
      auto build = Service::getBackgroundConnector(domain);
      auto connector = co_await std::move(build);
      RMCCommandTask::run(domain, std::move(connector));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logErrorDescribing("Starting RMC heartbeat failed: ", failure);
}

boost::asio::awaitable<void> BackendMain::startWebSocket() {
  const Domains domains = co_await mountedDomains();
  std::exception_ptr failure;
  try {
    for (const Domain& domain : domains.domains()) {
      logInfo("Attempting to start WebSocket connection for domain " + domain.name());
      auto build = Service::getBackgroundConnector(domain);
      auto connector = co_await std::move(build);
      const auto status = SystemStatusHolder::shared().systemStatus(domain);
      if (!status || !status->realTimeEnabled) {
        logWarning("Current Server does not support websocket connection or it is disabled.");
        continue;
      }
      auto fetch = connector->getRTMConnect();
      WebSocketInfo info = co_await std::move(fetch);
      logInfo("Websocket URL: " + info.url);
      auto get = WSConnectorsHolder::shared().getWSClient(std::move(info), domain, connector);
      const auto client = co_await std::move(get);
      client->startConnection();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logErrorDescribing("Starting websocket client failed: ", failure);
}

boost::asio::awaitable<void> BackendMain::getSystemStatusAtStartup() {
  const Domains domains = co_await mountedDomains();
  for (const Domain& domain : domains.domains()) {
    logInfo("Attempting to get system status from server for domain " + domain.name());
    auto build = Service::getBackgroundConnector(domain);
    auto connector = co_await std::move(build);
    auto fetch = Service::fetchSystemStatus(domain, std::move(connector));
    co_await std::move(fetch);
    logInfo("Got system status for domain " + domain.name());
  }
}

boost::asio::awaitable<void> BackendMain::setSettingsFromSystemStatus() {
  const Domains domains = co_await mountedDomains();
  for (const Domain& domain : domains.domains()) {
    logInfo("Attempting to set settings from system status for domain " + domain.name());
    auto set = Service::setSettingsFromSystemStatusInternal(domain);
    co_await std::move(set);
  }
}

boost::asio::awaitable<void> BackendMain::downloadApplicationImagesAndSetSettingsIfNotPresent() {
  const Domains domains = co_await mountedDomains();
  for (const Domain& domain : domains.domains()) {
    logInfo("Attempting to get all application images for domain " + domain.name());
    std::exception_ptr failure;
    try {
      auto read = Service::getSettingValues(domain, true);
      const auto settings = co_await std::move(read);
      if (!applicationImagesPresent(settings)) Service::downloadApplicationImagesInTask(domain);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logErrorDescribing("Error with saving downloading and saving application related images: ",
                         failure);
    }
  }
}

boost::asio::awaitable<void> BackendMain::setAutoupdateResult() {
  const auto result = Autoupdate::readAutoupdateResult();
  if (!result) co_return;
  const Domains domains = co_await mountedDomains();
  const std::string updateTime = serverDateFormatter().string(result->updateTime);
  for (const Domain& domain : domains.domains()) {
    logInfo("Notifying " + domain.name() + " about auto-update status");
    auto build = Service::getBackgroundConnector(domain);
    const auto connector = co_await std::move(build);
    std::optional<std::string> statusMessage;
    if (!result->success) statusMessage = result->failureMsg;
    auto report =
        connector->rmcUpgradeCheck(connector->serverI, result->success, updateTime, statusMessage);
    co_await std::move(report);
  }
  Autoupdate::removeAutoupdateResult();
}

}  // namespace vx
