#include <algorithm>

#include "Backend/Service/CompareVersionStrings.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/FileFlags.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

// The server version from which lock icons are shown.
constexpr const char* kLockIconsVersion = "23.261";

Setting plainSetting(Setting::SettingKey key, std::string value) {
  Setting setting;
  setting.set_key(key);
  setting.set_value(std::move(value));
  return setting;
}

std::vector<Setting> statusSettings(const std::optional<VXSystemStatus>& status,
                                    const std::string& userName) {
  if (!status) {
    return {plainSetting(Setting::CALENDAR_TYPE, "gregorian"),
            plainSetting(Setting::DATE_FORMAT, "mmm dd, yyyy"),
            plainSetting(Setting::TIME_FORMAT, "h:mm A"),
            plainSetting(Setting::DISPLAY_NAME, userName),
            plainSetting(Setting::CURRENT_PROFILE, userName),
            plainSetting(Setting::DISALLOWED_FILE_EXTENSIONS, "")};
  }
  std::vector<Setting> settings{
      plainSetting(Setting::CALENDAR_TYPE, status->calendarType),
      plainSetting(Setting::DATE_FORMAT, status->dateFormat),
      plainSetting(Setting::TIME_FORMAT, status->timeFormat),
      plainSetting(Setting::DISPLAY_NAME, status->displayName),
      plainSetting(Setting::CURRENT_PROFILE, status->currentProfile),
      plainSetting(Setting::DISALLOWED_FILE_EXTENSIONS, status->disallowedFileExtensionsString)};
  if (status->teamFolderEnabled && !status->teamFolderName.empty()) {
    settings.push_back(plainSetting(Setting::TEAM_FOLDER_NAME, status->teamFolderName));
  }
  if (!status->networkFolderName.empty()) {
    settings.push_back(plainSetting(Setting::NETWORK_SHARE_FOLDER_NAME, status->networkFolderName));
  }
  return settings;
}

boost::asio::awaitable<std::vector<std::string>> syncableNetworkShares(
    std::shared_ptr<VaultrixREST> connector) {
  const std::string external = "/EXTERNAL";
  std::vector<std::string> paths;
  std::exception_ptr failure;
  try {
    auto list = connector->listFilesForPath(external, FileSort::name, true, false);
    const FileListing listing = co_await std::move(list);
    for (const auto& item : listing.items) {
      if (!item.flags.contains(FileFlags::NonSyncableItem))
        paths.push_back(external + "/" + item.name);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logWarning("Error getting network shares when getting initial sync anchor: " +
               errorDescription(failure));
    paths.clear();
  }
  co_return paths;
}

}  // namespace

boost::asio::awaitable<void> Service::fetchSystemStatus(Domain domain,
                                                        std::shared_ptr<VaultrixREST> connector) {
  const VXSystemStatus status = co_await connector->getSystemStatus();
  SystemStatusHolder::shared().setSystemStatus(domain, status);
  if (!status.appVersion.empty() &&
      compareVersionStrings(status.appVersion, kLockIconsVersion) >= 0) {
    std::vector<Setting> settings{plainSetting(Setting::LOCK_ICONS_ENABLED, "1")};
    auto save = saveSettings(domain, std::move(settings));
    co_await std::move(save);
  }
}

boost::asio::awaitable<void> Service::getSystemStatusAtStartupInternal(
    Domain domain, std::shared_ptr<VaultrixREST> connector) {
  std::exception_ptr failure;
  try {
    auto fetch = fetchSystemStatus(domain, std::move(connector));
    co_await std::move(fetch);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logError("Getting system status for " + domain.name() +
             " failed: " + errorDescription(failure));
  }
}

boost::asio::awaitable<void> Service::setSettingsFromSystemStatusInternal(Domain domain) {
  std::shared_ptr<VaultrixREST> connector;
  std::exception_ptr failure;
  try {
    connector = co_await Service::getBackgroundConnector(domain);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logError("Problem with getting and setting system status settings. " +
             errorDescription(failure));
    co_return;
  }
  auto settings = statusSettings(SystemStatusHolder::shared().systemStatus(domain),
                                 connector->serverI.userName);
  try {
    auto save = saveSettings(domain, std::move(settings));
    co_await std::move(save);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logWarning("Error setting system status settings: " + errorDescription(failure));
}

boost::asio::awaitable<std::int64_t> Service::getInitialSyncAnchor(
    std::shared_ptr<VaultrixREST> connector) {
  auto shares = syncableNetworkShares(connector);
  std::vector<std::string> paths = co_await std::move(shares);
  auto folders = connector->getSyncFolderList(std::move(paths));
  const SyncFolderList list = co_await std::move(folders);
  if (!list.allowsync) co_return -1;
  std::int64_t anchor = -1;
  for (const auto& folder : list.folders) {
    logDebug("Sync folder name " + folder.name + " statusset " + folder.statusset.description());
    for (const auto& item : folder.statusset.items) {
      if (item.source == "server") anchor = std::max(anchor, item.syncid);
    }
  }
  co_return anchor;
}

boost::asio::awaitable<void> Service::downloadApplicationImagesAndSetSettings(Domain domain) {
  std::vector<Setting> settings;
  std::exception_ptr failure;
  try {
    const auto connector = co_await Service::getBackgroundConnector(domain);
    const auto profile = co_await connector->downloadProfileImage();
    const std::string main = "main";
    auto lightDownload = connector->downloadBrandImage(main);
    const auto light = co_await std::move(lightDownload);
    const std::string mainDark = "maindark";
    auto darkDownload = connector->downloadBrandImage(mainDark);
    const auto dark = co_await std::move(darkDownload);
    settings = {plainSetting(Setting::PROFILE_IMAGE_PATH, profile.string()),
                plainSetting(Setting::BRAND_IMAGE_LIGHT_PATH, light.string()),
                plainSetting(Setting::BRAND_IMAGE_DARK_PATH, dark.string())};
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logError("Error with downloading and saving application related images: " +
             errorDescription(failure));
    co_return;
  }
  try {
    auto save = saveSettings(domain, std::move(settings));
    co_await std::move(save);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logWarning("Error setting imagePathSettings: " + errorDescription(failure));
}

}  // namespace vx
