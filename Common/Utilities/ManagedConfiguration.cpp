/*
 * Holds the table of configuration keys and answers questions about them: whether a key exists,
 * who may set it, which values it takes and which setting stores it. Each public function looks
 * the key up in that table and reads the row it finds, so a key's rules stay in one place.
 * Checking a value and converting it to stored text are separate calls; the conversion does not
 * check, so validate first.
 */
#include "Common/Utilities/ManagedConfiguration.h"

#include <array>
#include <boost/url/parse.hpp>
#include <cstdint>

#include "Common/Utilities/LowerCased.h"
#include "Platform/Utf8.h"

namespace vx {
namespace {

enum class Valid { url, anyText, zeroOrOne, logLevel, language };

struct ConfigurationKey {
  const char* name;
  bool remotelyConfigurable;
  Valid valid;
  Setting::SettingKey settingKey;
};

// The array size must match the number of rows: a spare entry would have a null name, which find
// would then compare with a string.
constexpr std::array<ConfigurationKey, 8> kKeys{{
    {"serverurl", false, Valid::url, Setting::SERVERURL},
    {"profilename", false, Valid::anyText, Setting::PROFILENAME},
    {"lockonopen", true, Valid::zeroOrOne, Setting::LOCK_ON_OPEN},
    {"runatstartup", true, Valid::zeroOrOne, Setting::RUN_AT_STARTUP},
    {"loglevel", true, Valid::logLevel, Setting::LOG_LEVEL},
    {"language", true, Valid::language, Setting::UI_LANGUAGE},
    {"logintype", false, Valid::zeroOrOne, Setting::LOGINTYPE},
    {"mutenotifications", true, Valid::zeroOrOne, Setting::MUTE_NOTIFICATIONS},
}};

// Exact comparison, so "LogLevel" is not found. The pointer leads into the constant table and
// stays valid; an unknown key gives null, which callers must test.
const ConfigurationKey* find(const std::string& key) {
  for (const auto& entry : kKeys) {
    if (key == entry.name) return &entry;
  }
  return nullptr;
}

template <std::size_t N>
bool oneOf(const std::string& text, const std::array<const char*, N>& allowed) {
  for (const char* word : allowed) {
    if (text == word) return true;
  }
  return false;
}

// The scheme must be exactly "http" or "https": one written in capitals fails.
bool isServerURL(const std::string& text) {
  // parse_uri demands a scheme, so a bare "example.org" fails; the result is tested before it is
  // read.
  auto url = boost::urls::parse_uri(text);
  return url && (url->scheme() == "http" || url->scheme() == "https");
}

bool isValidText(Valid valid, const std::string& text) {
  static constexpr std::array<const char*, 3> kLogLevels{"information", "debug", "trace"};
  static constexpr std::array<const char*, 9> kLanguages{"nl", "en", "de", "es", "pt",
                                                         "fr", "ar", "it", "ru"};
  switch (valid) {
    case Valid::url:
      return isServerURL(text);
    case Valid::anyText:
      return true;
    case Valid::logLevel:
      // Only the comparison ignores case: "Debug" passes, yet configSetting returns it as written,
      // so a caller that wants lower case must convert it itself.
      return oneOf(lowercased(text), kLogLevels);
    case Valid::language:
      return oneOf(lowercased(text), kLanguages);
    // Integer keys are settled in isValidConfigValue before this function is called; false here
    // means that no text would pass for one.
    case Valid::zeroOrOne:
      break;
  }
  return false;
}

}  // namespace

bool isConfigurationKey(const std::string& key) {
  return find(key) != nullptr;
}

bool isRemotelyConfigurable(const std::string& key) {
  const ConfigurationKey* entry = find(key);
  return entry != nullptr && entry->remotelyConfigurable;
}

bool isIntegerConfigurationKey(const std::string& key) {
  const ConfigurationKey* entry = find(key);
  return entry != nullptr && entry->valid == Valid::zeroOrOne;
}

bool isValidConfigValue(const std::string& key, const ConfigValue& value) {
  const ConfigurationKey* entry = find(key);
  if (entry == nullptr) return false;
  if (entry->valid == Valid::zeroOrOne) {
    // The type must match as well as the number: the text "1" is refused for an integer key.
    const auto* integer = std::get_if<std::int64_t>(&value);
    // As an unsigned number, so a negative one fails too.
    return integer != nullptr && static_cast<std::uint64_t>(*integer) < 2;
  }
  const auto* text = std::get_if<std::string>(&value);
  // A property list can hand out bytes that are no UTF-8; stored, they would
  // make every settings reply of the domain unreadable to its clients.
  return text != nullptr && platform::isValidUtf8(*text) && isValidText(entry->valid, *text);
}

std::optional<std::pair<Setting::SettingKey, std::string>> configSetting(const std::string& key,
                                                                         const ConfigValue& value) {
  const ConfigurationKey* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  if (entry->valid == Valid::zeroOrOne) {
    const auto* integer = std::get_if<std::int64_t>(&value);
    // For "lockonopen", the integer 1 gives LOCK_ON_OPEN with "1"; an unchecked 7 would come out
    // as "7".
    return std::pair(entry->settingKey, integer ? std::to_string(*integer) : std::string("0"));
  }
  const auto* text = std::get_if<std::string>(&value);
  return std::pair(entry->settingKey, text ? *text : std::string());
}

}  // namespace vx
