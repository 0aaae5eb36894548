/*
 * Checks how managed configuration values are validated, how they are mapped to settings, and
 * which keys may be set remotely. Validation and mapping are tested side by side on one table,
 * because they are independent: a rejected value still maps to a setting as long as its key is
 * known.
 */
#include <gtest/gtest.h>

#include "Common/Utilities/ManagedConfiguration.h"

namespace vx {
namespace {

struct ValueCase {
  const char* key;
  ConfigValue value;
  bool valid;
  // "KEY text", or "none" when the key is not mapped.
  const char* mapped;
};

// Folds the optional pair into one text, so that a table row can state setting and value together,
// as in "LOCK_ON_OPEN 0".
std::string mapped(const std::string& key, const ConfigValue& value) {
  auto pair = configSetting(key, value);
  return pair ? Setting::SettingKey_Name(pair->first) + " " + pair->second : "none";
}

TEST(ManagedConfigurationTest, ValidatesAndMapsEveryKey) {
  // A value of the wrong type maps to a neutral one: empty for text keys, 0 for number keys. The
  // string "1" for lockonopen thus gives 0, not 1. Numbers out of range are refused but mapped as
  // they are, such as 2 or -1. Log levels and languages are accepted in upper case too and keep
  // their spelling, while the keys themselves must match exactly.
  const ValueCase cases[] = {
      {"serverurl", std::string("https://vx.example.com/a"), true,
       "SERVERURL https://vx.example.com/a"},
      {"serverurl", std::string("http://127.0.0.1:8080"), true, "SERVERURL http://127.0.0.1:8080"},
      {"serverurl", std::string("HTTPS://vx.example.com"), false,
       "SERVERURL HTTPS://vx.example.com"},
      {"serverurl", std::string("vx.example.com"), false, "SERVERURL vx.example.com"},
      {"serverurl", std::string("ftp://vx.example.com"), false, "SERVERURL ftp://vx.example.com"},
      {"serverurl", std::string("https://bad host"), false, "SERVERURL https://bad host"},
      {"serverurl", std::int64_t{1}, false, "SERVERURL "},
      {"profilename", std::string(""), true, "PROFILENAME "},
      {"profilename", std::string("Jane Doe"), true, "PROFILENAME Jane Doe"},
      {"lockonopen", std::int64_t{0}, true, "LOCK_ON_OPEN 0"},
      {"runatstartup", std::int64_t{1}, true, "RUN_AT_STARTUP 1"},
      {"logintype", std::int64_t{1}, true, "LOGINTYPE 1"},
      {"mutenotifications", std::int64_t{2}, false, "MUTE_NOTIFICATIONS 2"},
      {"mutenotifications", std::int64_t{-1}, false, "MUTE_NOTIFICATIONS -1"},
      {"lockonopen", std::string("1"), false, "LOCK_ON_OPEN 0"},
      {"lockonopen", OtherConfigValue{"2001-01-01"}, false, "LOCK_ON_OPEN 0"},
      {"loglevel", std::string("Information"), true, "LOG_LEVEL Information"},
      {"loglevel", std::string("TRACE"), true, "LOG_LEVEL TRACE"},
      {"loglevel", std::string("info"), false, "LOG_LEVEL info"},
      {"loglevel", std::int64_t{1}, false, "LOG_LEVEL "},
      {"language", std::string("RU"), true, "UI_LANGUAGE RU"},
      {"language", std::string("ar"), true, "UI_LANGUAGE ar"},
      {"language", std::string("se"), false, "UI_LANGUAGE se"},
      {"LockOnOpen", std::int64_t{1}, false, "none"},
      {"", std::string(""), false, "none"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, as all rows share the two checks below.
    SCOPED_TRACE(std::string(c.key) + " " + configValueDescription(c.value));
    EXPECT_EQ(isValidConfigValue(c.key, c.value), c.valid);
    EXPECT_EQ(mapped(c.key, c.value), c.mapped);
  }
}

TEST(ManagedConfigurationTest, OnlyFiveKeysAreRemotelyConfigurable) {
  const std::vector<std::string> keys = {"serverurl",    "profilename",      "lockonopen",
                                         "runatstartup", "loglevel",         "language",
                                         "logintype",    "mutenotifications"};
  std::vector<std::string> remote;
  for (const auto& key : keys) {
    EXPECT_TRUE(isConfigurationKey(key)) << key;
    // Collected in the order of `keys`, so the expected list has to follow that order. The server
    // address, the profile name and the login type must stay out of it.
    if (isRemotelyConfigurable(key)) remote.push_back(key);
  }
  // The parentheses keep the commas within the braces from splitting the macro's arguments.
  EXPECT_EQ(remote, (std::vector<std::string>{"lockonopen", "runatstartup", "loglevel", "language",
                                              "mutenotifications"}));
  EXPECT_FALSE(isConfigurationKey("LogLevel"));
}

}  // namespace
}  // namespace vx
