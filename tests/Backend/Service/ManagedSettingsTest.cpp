#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "Backend/Service/OverrideSettingsHolder.h"
#include "Backend/Service/PersistentContainer.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx::testing {
namespace {

std::string rmcDocument(const std::string& key, const std::string& value,
                        const std::string& isDefault) {
  return "<?xml version=\"1.0\"?><xml><vaultrixdesktopmac><setting><key>" + key + "</key><value>" +
         value + "</value><default>" + isDefault +
         "</default></setting></vaultrixdesktopmac></xml>";
}

// An XML property list of text entries.
std::string plistOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
  for (const auto& [key, value] : entries) {
    text += "<key>" + key + "</key><string>" + value + "</string>";
  }
  return text + "</dict></plist>";
}

class ManagedSettingsTest : public ServiceStoreFixture {
 protected:
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    preferences_ = container_ / "Preferences";
    std::filesystem::create_directories(preferences_);
    ::setenv("CORVEXA_PREFERENCES_DIR", preferences_.c_str(), 1);
    domain_ = addDomain("app#1", false);
  }
  void TearDown() override {
    ::unsetenv("CORVEXA_PREFERENCES_DIR");
    OverrideSettingsHolder::shared().removeOverrideSettings(domain_.id());
    setMinimumLogSeverity(LogLevel::verbose);
    ServiceStoreFixture::TearDown();
  }

  void writeList(const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
    std::ofstream(preferences_ / ("com.corvexa.quorle." + name + ".plist")) << plistOf(entries);
  }
  // What the start-up does for a domain: the stored defaults, then the overrides.
  void applyMassDeployment() {
    const std::string id = domain_.id();
    step([id](platform::DomainModelContext& context) {
      Service::applyMassDeploymentSettings(Service::getDbDomain(id, context), context);
      context.save();
    });
    run(Service::loadOverrideSettings(domain_));
  }
  std::map<Setting::SettingKey, Setting> stored() {
    const std::string id = domain_.id();
    return step([id](platform::DomainModelContext& context) {
      return Service::getStoredSettingsByKey(Service::getDbDomain(id, context), false, context);
    });
  }
  Setting current(Setting::SettingKey key) {
    return run(Service::getSettingsByKey(domain_, false)).at(key);
  }

  std::filesystem::path preferences_;
  Domain domain_;
};

// How a remote-management setting meets the domain's current value.
struct RmcCase {
  const char* name;
  // The value stored before, with its flags; none leaves the built-in default.
  std::optional<Setting> before;
  const char* isDefault;
  const char* reason;  // nullptr: skipped
  bool overridden;
};

Setting storedValue(const std::string& value, bool fromDefault, bool fromRmc) {
  Setting setting;
  setting.set_key(Setting::LOCK_ON_OPEN);
  setting.set_value(value);
  setting.set_fromdefault(fromDefault);
  setting.set_fromrmc(fromRmc);
  return setting;
}

class RmcDecisionTest : public ManagedSettingsTest,
                        public ::testing::WithParamInterface<RmcCase> {};

TEST_P(RmcDecisionTest, AppliesOnlyOverDefaultsOrWhenEnforced) {
  const RmcCase& c = GetParam();
  if (c.before) run(Service::saveSettings(domain_, {*c.before}));
  log_.clear();
  run(Service::applyConfigFromXML(domain_, rmcDocument("lockonopen", "0", c.isDefault)));

  const Setting after = current(Setting::LOCK_ON_OPEN);
  if (c.reason == nullptr) {
    EXPECT_EQ(log_.count("Applying RMC setting"), 0u);
    EXPECT_EQ(log_.count("Apply settings from RMC:"), 0u);
    EXPECT_EQ(after.value(), c.before->value());
    return;
  }
  EXPECT_EQ(log_.linesStartingWith("Applying RMC setting"),
            std::vector<std::string>{std::string("Applying RMC setting lockOnOpen") + c.reason});
  EXPECT_EQ(log_.linesStartingWith("RMC Setting:"),
            std::vector<std::string>{std::string("RMC Setting: lockOnOpen = \"0\" (overridden=") +
                                     (c.overridden ? "true" : "false") + ")"});
  EXPECT_EQ(after.value(), "0");
  EXPECT_TRUE(after.fromdefault());
  EXPECT_TRUE(after.fromrmc());
  EXPECT_EQ(after.overridden(), c.overridden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RmcDecisionTest,
    ::testing::Values(RmcCase{"DefaultOverTheBuiltInDefault", std::nullopt, "1",
                              " because current setting is from default", false},
                      RmcCase{"DefaultOverAnEarlierRmcDefault", storedValue("1", true, true), "1",
                              " because current setting is from default", false},
                      RmcCase{"DefaultLeavesTheUsersValue", storedValue("1", false, false), "1",
                              nullptr, false},
                      RmcCase{"EnforcedOverTheUsersValue", storedValue("1", false, false), "0",
                              " because it is specified as non-default", true},
                      RmcCase{"EnforcedWithoutADefaultElement", storedValue("1", false, false), "",
                              " because it is specified as non-default", true}),
    vx::test::NameOfCase());

TEST_F(ManagedSettingsTest, AnUnreadableConfigurationStoresNothing) {
  run(Service::applyConfigFromXML(domain_, "<xml><vaultrixdesktopmac>"));
  EXPECT_EQ(log_.count("Apply settings from RMC:"), 0u);
  EXPECT_TRUE(stored().empty());
}

TEST_F(ManagedSettingsTest, MassDeploymentWritesDefaultsAndTheOverrideListWinsEveryRead) {
  writeList("defaultcfg", {{"lockonopen", "0"}, {"language", "DE"}});
  writeList("overridecfg", {{"loglevel", "debug"}});
  // A value remote management set stays, although it carries fromDefault too.
  run(Service::saveSettings(domain_, {storedValue("1", true, true)}));
  Setting rmcLanguage;
  rmcLanguage.set_key(Setting::UI_LANGUAGE);
  rmcLanguage.set_value("fr");
  Setting userLevel;
  userLevel.set_key(Setting::LOG_LEVEL);
  userLevel.set_value("information");
  run(Service::saveSettings(domain_, {userLevel}));

  applyMassDeployment();

  const auto rows = stored();
  EXPECT_EQ(rows.at(Setting::LOCK_ON_OPEN).value(), "1");
  EXPECT_EQ(rows.at(Setting::UI_LANGUAGE).value(), "de");
  EXPECT_TRUE(rows.at(Setting::UI_LANGUAGE).fromdefault());
  EXPECT_FALSE(rows.at(Setting::UI_LANGUAGE).fromrmc());
  EXPECT_EQ(rows.at(Setting::LOG_LEVEL).value(), "information") << "the user's row stays";
  EXPECT_EQ(current(Setting::LOG_LEVEL).value(), "debug") << "the override list wins the read";

  // A later list replaces what an earlier mass deployment wrote.
  writeList("defaultcfg", {{"language", "it"}});
  applyMassDeployment();
  EXPECT_EQ(stored().at(Setting::UI_LANGUAGE).value(), "it");
  // The overrides are replaced, also by none.
  writeList("overridecfg", {});
  applyMassDeployment();
  EXPECT_EQ(current(Setting::LOG_LEVEL).value(), "information");
}

TEST_F(ManagedSettingsTest, MissingListsChangeNothing) {
  applyMassDeployment();
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(Service::getMassDeploymentSettings().empty());
}

struct LogLevelCase {
  const char* name;
  std::optional<std::string> value;
  LogLevel level;
};

class LogLevelTest : public ManagedSettingsTest,
                     public ::testing::WithParamInterface<LogLevelCase> {};

TEST_P(LogLevelTest, TheDomainsLogLevelSetsTheMinimum) {
  if (GetParam().value) {
    Setting level;
    level.set_key(Setting::LOG_LEVEL);
    level.set_value(*GetParam().value);
    run(Service::saveSettings(domain_, {level}));
  }
  setMinimumLogSeverity(LogLevel::error);
  run(Service::getAndChangeLogVerbosityLevelInternal(domain_));
  EXPECT_EQ(minimumLogSeverity(), GetParam().level);
  setMinimumLogSeverity(LogLevel::verbose);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLevelTest,
                         ::testing::Values(LogLevelCase{"Trace", "trace", LogLevel::verbose},
                                           LogLevelCase{"Debug", "debug", LogLevel::debug},
                                           LogLevelCase{"CapitalTrace", "Trace", LogLevel::info},
                                           LogLevelCase{"OtherText", "loud", LogLevel::info},
                                           LogLevelCase{"Absent", std::nullopt, LogLevel::info}),
                         vx::test::NameOfCase());

TEST_F(ManagedSettingsTest, AnUnreadableDomainKeepsTheLevel) {
  Domain gone;
  gone.set_id("x-coredata://nowhere/DbDomain/p9");
  gone.set_name("gone");
  setMinimumLogSeverity(LogLevel::debug);
  run(Service::getAndChangeLogVerbosityLevelInternal(gone));
  EXPECT_EQ(minimumLogSeverity(), LogLevel::debug);
  setMinimumLogSeverity(LogLevel::verbose);
  EXPECT_EQ(log_.count("Unable to get and change log verbosity level: "), 1u);
}

}  // namespace
}  // namespace vx::testing
