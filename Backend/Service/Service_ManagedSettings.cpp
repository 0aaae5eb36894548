/*
 * Brings settings from outside into a domain, from remote management XML and from the mass
 * deployment configuration. XML settings are compared with the current ones and the winners saved
 * together. Mass deployment entries take two ways: those marked as overrides go to the shared
 * override holder, and all that can be mapped are candidates for the domain's record, where they
 * count as defaults. The log level is applied separately, from the domain's setting to the
 * process-wide threshold.
 */
#include "Backend/Service/OverrideSettingsHolder.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"
#include "Common/Utilities/ManagedConfiguration.h"
#include "Common/Utilities/MassDeploymentPlistParser.h"
#include "Common/Utilities/RMCConfig.h"

namespace vx {
namespace {

// Why a parsed remote-management setting replaces the current one, or none
// when the current value stays.
std::optional<std::string> reasonToApply(const Setting& parsed,
                                         const std::map<Setting::SettingKey, Setting>& current) {
  // The first matching rule gives the logged reason. Example: a parsed value that is not
  // overridden loses against a current value that is not from default, so the current one stays;
  // marked as overridden, the same parsed value would win.
  const auto found = current.find(parsed.key());
  if (found == current.end()) return " because it is currently not set";
  if (parsed.overridden()) return " because it is specified as non-default";
  if (found->second.fromdefault()) return " because current setting is from default";
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<void> Service::applyConfigFromXML(Domain domain, std::string xml) {
  const std::vector<Setting> parsed = RMCConfig::parseSettingsFromXml(xml);
  auto read = getSettingsByKey(domain, false);
  const std::map<SettingKey, Setting> current = co_await std::move(read);
  std::vector<Setting> applied;
  for (const Setting& setting : parsed) {
    const auto reason = reasonToApply(setting, current);
    if (!reason) continue;
    logInfo("Applying RMC setting " + printedName(setting.key()) + *reason);
    applied.push_back(setting);
  }
  // XML that brings nothing to apply causes no save.
  if (applied.empty()) co_return;
  logInfo("Apply settings from RMC:");
  for (const Setting& setting : applied) {
    logInfo("RMC Setting: " + printedName(setting.key()) + " = \"" + setting.value() +
            "\" (overridden=" + (setting.overridden() ? "true" : "false") + ")");
  }
  auto save = saveSettings(std::move(domain), std::move(applied));
  co_await std::move(save);
}

std::map<Setting::SettingKey, std::pair<std::string, bool>> Service::getMassDeploymentSettings() {
  std::map<SettingKey, std::pair<std::string, bool>> settings;
  const auto configs = readMassDeploymentConfigs();
  // A missing configuration gives an empty map, so the callers need no case of their own for it.
  if (!configs) return settings;
  for (const auto& [key, entry] : *configs) {
    // Entries that cannot be mapped to a setting are skipped without a message. If two entries map
    // to the same setting, the one later in the iteration wins.
    auto mapped = configSetting(key, entry.value);
    if (!mapped) continue;
    settings[mapped->first] = {std::move(mapped->second), entry.fromOverride};
  }
  return settings;
}

boost::asio::awaitable<void> Service::loadOverrideSettings(Domain domain) {
  OverrideSettingsHolder::OverrideSettings overrides;
  for (auto& [key, entry] : getMassDeploymentSettings()) {
    // The map is a temporary that lives until the loop ends, so its values can be moved out.
    // Entries without the override mark are left to applyMassDeploymentSettings.
    if (entry.second) overrides[key] = std::move(entry.first);
  }
  OverrideSettingsHolder::shared().setOverrideSettings(domain.id(), std::move(overrides));
  co_return;
}

void Service::applyMassDeploymentSettings(const platform::DbDomain& domain,
                                          platform::DomainModelContext& context) {
  const auto massDeployment = getMassDeploymentSettings();
  const auto stored = getStoredSettingsByKey(domain, false, context);
  std::vector<Setting> prepared;
  for (const auto& [key, entry] : massDeployment) {
    const auto found = stored.find(key);
    // A stored value gives way only if it is from default and not from remote management. So
    // fromdefault with fromrmc stays, a value without fromdefault stays, and fromdefault alone is
    // replaced.
    if (found != stored.end() && (!found->second.fromdefault() || found->second.fromrmc())) {
      continue;
    }
    Setting setting;
    setting.set_key(key);
    setting.set_value(entry.first);
    // Marked as a default, the value stays replaceable: a changed deployment value gets through at
    // the next run, and a value from remote management may take its place.
    setting.set_fromdefault(true);
    prepared.push_back(std::move(setting));
  }
  writeSettings(domain, prepared, context);
}

boost::asio::awaitable<void> Service::getAndChangeLogVerbosityLevelInternal(Domain domain) {
  std::map<SettingKey, std::string> settings;
  std::exception_ptr failure;
  try {
    auto read = getSettingValues(std::move(domain), true);
    settings = co_await std::move(read);
  } catch (...) {
    failure = std::current_exception();
  }
  // When the settings cannot be read, the log threshold stays as it was.
  if (failure) {
    logErrorDescribing("Unable to get and change log verbosity level: ", failure);
    co_return;
  }
  const auto found = settings.find(Setting::LOG_LEVEL);
  // Without a stored level, "information" is used. The optional is spelled out so that both
  // branches have a common type.
  const LogLevel level = logLevelForSetting(
      found == settings.end() ? std::optional<std::string>("information") : found->second);
  setMinimumLogSeverity(level);
  logInfo("Setting up log severity level to " + std::string(logLevelName(level)));
}

}  // namespace vx
