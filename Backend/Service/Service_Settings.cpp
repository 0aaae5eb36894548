#include <exception>
#include <iterator>

#include "Backend/Service/DomainManagers.h"
#include "Backend/Service/DomainNameKey.h"
#include "Backend/Service/DomainRuntimeIds.h"
#include "Backend/Service/FileProviderRegistry.h"
#include "Backend/Service/OverrideSettingsHolder.h"
#include "Backend/Service/PasswordRetryInformation.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SettingsError.h"
#include "Common/Utilities/CallTimeTracker.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Platform/FileProviderError.h"

namespace vx {

namespace {

Setting makeSetting(Setting::SettingKey key, std::string value) {
  Setting setting;
  setting.set_key(key);
  setting.set_value(std::move(value));
  return setting;
}

// Added on read for a key that no other source supplied.
const std::vector<std::pair<Setting::SettingKey, std::string>>& builtInDefaultSettings() {
  static const auto* defaults = new std::vector<std::pair<Setting::SettingKey, std::string>>{
      {Setting::LOCK_ON_OPEN, "1"}, {Setting::NETWORK_SHARE_SYNC_INTERVAL_S, "600"}};
  return *defaults;
}

void appendMountedSettings(const platform::FileProviderDomain& fileProviderDomain,
                           const std::filesystem::path& container, std::vector<Setting>& result,
                           std::set<Setting::SettingKey>& presentKeys) {
  auto manager = fileProviderDomainManager()->manager(fileProviderDomain.identifier);
  if (!manager) {
    return;
  }
  result.push_back(makeSetting(Setting::MOUNTPOINT, manager->userVisibleRootURL().string()));
  presentKeys.insert(Setting::MOUNTPOINT);
  if (const auto slot = domainNameKey(fileProviderDomain.identifier)) {
    result.push_back(makeSetting(Setting::SOCKET, (container / *slot).string()));
    presentKeys.insert(Setting::SOCKET);
  }
}

// Signals the File Provider after a password was saved; failures change nothing.
void signalPasswordResolved(const Domain& domain, int errorCode) {
  try {
    DomainManagers::shared().getManager(domain).signalErrorResolved(errorCode);
  } catch (const std::exception&) {
  }
}

template <class Value, class Fold>
std::map<Setting::SettingKey, Value> foldByKey(const std::vector<Setting>& settings, Fold fold) {
  std::map<Setting::SettingKey, Value> byKey;
  for (const auto& setting : settings) {
    byKey.insert_or_assign(setting.key(), fold(setting));
  }
  return byKey;
}

Domain domainWithId(std::string domainId) {
  Domain domain;
  domain.set_id(std::move(domainId));
  return domain;
}

boost::asio::awaitable<std::map<Setting::SettingKey, std::string>> trackerSettingValues(
    std::string domainId) {
  auto read = Service::getSettingValues(domainWithId(std::move(domainId)), false);
  co_return co_await std::move(read);
}

boost::asio::awaitable<void> trackerSaveSettings(std::string domainId,
                                                 std::vector<Setting> settings) {
  auto save = Service::saveSettings(domainWithId(std::move(domainId)), std::move(settings));
  co_await std::move(save);
}

}  // namespace

boost::asio::awaitable<std::vector<Setting>> Service::getSettings(Domain domain, bool decrypted) {
  const auto container = Constants::appGroupContainerURL();
  if (!container) {
    throw SettingsError("No AppDir");
  }
  std::set<SettingKey> presentKeys;
  std::vector<Setting> overrides;
  if (const auto listed = OverrideSettingsHolder::shared().overrideSettings(domain.id())) {
    for (const auto& [key, value] : *listed) {
      Setting setting = makeSetting(key, value);
      setting.set_overridden(true);
      setting.set_fromdefault(true);
      overrides.push_back(std::move(setting));
      presentKeys.insert(key);
    }
  }
  // Read on this thread, from memory while no step has saved since the last
  // read: it sees every saved step and never half of one, without the round
  // trip to the main queue that every read would pay.
  const auto rows = persistentContainer()->readDomainSettings(domainRowId(domain.id()));
  if (!rows) {
    throw missingDomainRecord(domain.id());
  }
  auto stored = getSettings(rows->settings, decrypted, presentKeys);
  presentKeys = std::move(stored.presentKeys);

  std::vector<Setting> result = std::move(stored.settings);
  result.insert(result.end(), std::make_move_iterator(overrides.begin()),
                std::make_move_iterator(overrides.end()));

  auto listing = getFileProviderDomainsRetry();
  const auto fileProviderDomains = co_await std::move(listing);
  if (const auto mounted = findFileProviderDomain(fileProviderDomains, domain)) {
    appendMountedSettings(*mounted, *container, result, presentKeys);
  }
  if (const auto runtimeId = DomainRuntimeIds::shared().runtimeId(domain.id())) {
    logDebug("GetSettings ruuid " + *runtimeId);
    result.push_back(makeSetting(Setting::RUNTIME_UUID, *runtimeId));
    presentKeys.insert(Setting::RUNTIME_UUID);
  }
  for (const auto& [key, value] : builtInDefaultSettings()) {
    if (presentKeys.count(key) == 0) {
      Setting setting = makeSetting(key, value);
      setting.set_fromdefault(true);
      result.push_back(std::move(setting));
    }
  }
  co_return result;
}

boost::asio::awaitable<std::map<Service::SettingKey, std::string>> Service::getSettingValues(
    Domain domain, bool decrypted) {
  auto read = getSettings(std::move(domain), decrypted);
  const auto settings = co_await std::move(read);
  co_return foldByKey<std::string>(settings, [](const Setting& s) { return s.value(); });
}

boost::asio::awaitable<std::map<Service::SettingKey, Setting>> Service::getSettingsByKey(
    Domain domain, bool decrypted) {
  auto read = getSettings(std::move(domain), decrypted);
  const auto settings = co_await std::move(read);
  co_return foldByKey<Setting>(settings, [](const Setting& s) { return s; });
}

boost::asio::awaitable<std::map<Service::SettingKey, Service::SettingValEncAndOverrideInfo>>
Service::getSettingInfos(Domain domain, bool decrypted) {
  auto read = getSettings(std::move(domain), decrypted);
  const auto settings = co_await std::move(read);
  co_return foldByKey<SettingValEncAndOverrideInfo>(settings, [](const Setting& s) {
    return SettingValEncAndOverrideInfo{s.value(), s.encrypted(), s.overridden()};
  });
}

boost::asio::awaitable<void> Service::saveSettings(Domain domain, std::vector<Setting> settings) {
  auto writeRows = [id = domain.id(), settings](platform::DomainModelContext& context) {
    const auto record = getDbDomain(id, context);
    writeSettings(record, settings, context);
    context.save();
  };
  auto step = persistentContainer()->perform(std::move(writeRows));
  co_await std::move(step);
  settingsWaiters().notifyAll(domain.id());
  for (const auto& setting : settings) {
    if (setting.key() != Setting::PASSWORD) {
      continue;
    }
    PasswordRetryInformation::shared().waiter(domain.id())->notifyAll();
    signalPasswordResolved(domain, platform::FileProviderError::notAuthenticated);
    signalPasswordResolved(domain, platform::FileProviderError::serverUnreachable);
  }
}

boost::asio::awaitable<void> Service::deleteSettings(Domain domain, std::vector<SettingKey> keys) {
  std::vector<std::int32_t> rawKeys(keys.begin(), keys.end());
  auto deleteRows = [id = domain.id(), rawKeys](platform::DomainModelContext& context) {
    const auto record = getDbDomain(id, context);
    context.deleteSettings(record.rowId, rawKeys);
    context.save();
  };
  auto step = persistentContainer()->perform(std::move(deleteRows));
  co_await std::move(step);
  settingsWaiters().notifyAll(domain.id());
}

void Service::connectCallTimeTrackerSettings() {
  CallTimeTracker::setSettingsAccess({trackerSettingValues, trackerSaveSettings});
}

}  // namespace vx
