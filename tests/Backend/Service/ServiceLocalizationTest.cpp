/*
 * Checks which language a localized text comes back in, by saving a language setting for a fresh
 * domain and then asking the service for a key. Each parameterized case runs that path once
 * against the tables in the resources folder. A separate test covers a domain whose id cannot be
 * resolved, where the call fails instead of falling back to English.
 */
#include <optional>
#include <string>

#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx {
namespace {

const char* const english = "Corvexa Quorle is not running. Start it again to reach your files.";
const char* const german =
    "Corvexa Quorle l\xC3\xA4uft nicht. Starten Sie es erneut, um auf Ihre Dateien zuzugreifen.";

struct LanguageCase {
  const char* name;
  std::optional<std::string> language;
  const char* key;
  std::string expected;
};

// Reads the tables installed beside the backend.
class ServiceLocalizationTest : public testing::ServiceStoreFixture {
 private:
  // As a member, the variable is set while the fixture is constructed, before SetUp opens the
  // store.
  test::ScopedEnvironment installedTables_{"CORVEXA_RESOURCES_DIR", VX_RESOURCES_DIR};
};

class ServiceLocalizationLanguageTest : public ServiceLocalizationTest,
                                        public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ServiceLocalizationLanguageTest, TextComesFromTheTableOfTheDomainsLanguage) {
  const auto& c = GetParam();
  const Domain domain = addDomain("app#0", false);
  // With no language, no row is saved at all, which differs from the case that saves an empty one.
  if (c.language) run(Service::saveSettings(domain, {setting(Setting::UI_LANGUAGE, *c.language)}));
  EXPECT_EQ(run(Service::localizedString(domain, c.key)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ServiceLocalizationLanguageTest,
    ::testing::Values(
        LanguageCase{"NoLanguageIsEnglish", std::nullopt, "APP_AFP_DISCONNECTED", english},
        LanguageCase{"German", "de", "APP_AFP_DISCONNECTED", german},
        LanguageCase{"LanguageWithoutTableUsesTheMainTable", "fr", "APP_AFP_DISCONNECTED", english},
        LanguageCase{"PathIsNoLanguage", "../Resources/de", "APP_AFP_DISCONNECTED", english},
        LanguageCase{"EmptyLanguage", "", "APP_AFP_DISCONNECTED", english},
        LanguageCase{"MissingKeyIsTheKey", "de", "NO_SUCH_KEY", "NO_SUCH_KEY"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ServiceLocalizationTest, FailsWhenTheSettingsCannotBeRead) {
  Domain unknown;
  // The settings are looked up by this id, so the lookup throws before a table can supply a text.
  unknown.set_id("not a store id");
  EXPECT_EQ(failureText([&] { run(Service::localizedString(unknown, "APP_AFP_DISCONNECTED")); }),
            "Cannot unwrap domain object id");
}

}  // namespace
}  // namespace vx
