#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SettingsError.h"
#include "Common/Utilities/KeychainHelper.h"
#include "Common/Utilities/Log.h"
#include "Platform/AesGcm.h"
#include "Platform/Base64.h"
#include "Platform/Utf8.h"

namespace vx {

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// Fills a setting already in its place in the result: moving a protobuf
// message there would cost a construction and a swap more.
void fillSetting(Setting& setting, const platform::DbSetting& row, bool decrypted) {
  const auto key = static_cast<Service::SettingKey>(row.key);
  setting.set_key(key);
  setting.set_encrypted(row.encrypted != 0);
  setting.set_overridden(row.override != 0);
  setting.set_fromdefault(row.fromDefault != 0);
  setting.set_fromrmc(row.fromRmc != 0);
  if (!decrypted || row.encrypted == 0) {
    setting.set_value(row.value);
    return;
  }
  try {
    setting.set_value(
        Service::decryptSettingValue(row.value, KeychainHelper::initKey(/*repair=*/true)));
  } catch (const std::exception& error) {
    logError("getSettings: Error decrypting setting " + Service::printedName(key) + ": " +
             error.what());
  }
}

platform::DbSetting rowOf(const platform::DbDomain& domain, const Setting& setting) {
  platform::DbSetting row;
  row.domainRowId = domain.rowId;
  row.key = static_cast<std::int32_t>(setting.key());
  if (Service::isEncryptedKey(setting.key()) && !isTestMode()) {
    row.value =
        Service::encryptSettingValue(setting.value(), KeychainHelper::initKey(/*repair=*/true));
    row.encrypted = 1;
  } else {
    row.value = setting.value();
  }
  row.override = setting.overridden() ? 1 : 0;
  row.fromDefault = setting.fromdefault() ? 1 : 0;
  row.fromRmc = setting.fromrmc() ? 1 : 0;
  return row;
}

}  // namespace

bool Service::isEncryptedKey(SettingKey key) {
  return key == Setting::PASSWORD || key == Setting::COOKIES || key == Setting::DEVAUTHCODE ||
         key == Setting::CODE_2FA || key == Setting::PROXY_PASSWORD;
}

std::string Service::printedName(SettingKey key) {
  if (!Setting::SettingKey_IsValid(key)) {
    return "UNRECOGNIZED(" + std::to_string(static_cast<int>(key)) + ")";
  }
  // The generated names spell these words in capitals after the first word
  // ("proxyServerURL").
  static const std::set<std::string> capitalWords = {"url", "http", "https", "id"};
  std::string name;
  std::stringstream words(Setting::SettingKey_Name(key));
  for (std::string word; std::getline(words, word, '_');) {
    if (word.empty()) {
      continue;
    }
    for (char& c : word) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!name.empty()) {
      if (capitalWords.count(word) != 0) {
        for (char& c : word) {
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
      } else {
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      }
    }
    name += word;
  }
  return name;
}

std::string Service::encryptSettingValue(const std::string& value, const platform::AesGcmKey& key) {
  if (!platform::isValidUtf8(value)) {
    throw SettingsError("Cannot encode string via .utf8");
  }
  const auto combined = platform::AesGcm::seal(key, bytesOf(value)).combined();
  if (combined.empty()) {
    throw SettingsError("Cannot find combined AES-GCM data");
  }
  return platform::Base64::encode(combined);
}

std::string Service::decryptSettingValue(const std::string& stored,
                                         const platform::AesGcmKey& key) {
  const auto combined = platform::Base64::decode(stored);
  if (!combined) {
    throw SettingsError("Cannot base64 decode string");
  }
  const auto opened = platform::AesGcm::open(key, platform::makeSealedBox(*combined));
  std::string text(opened.begin(), opened.end());
  if (!platform::isValidUtf8(text)) {
    throw SettingsError("Error encoding decrypted data");
  }
  return text;
}

Service::StoredSettings Service::getSettings(
    const platform::DbDomain& domain, bool decrypted,
    const std::optional<std::set<SettingKey>>& initExistingKeys,
    platform::DomainModelContext& context) {
  return getSettings(context.fetchSettings(domain.rowId), decrypted, initExistingKeys);
}

Service::StoredSettings Service::getSettings(
    const std::vector<platform::DbSetting>& rows, bool decrypted,
    const std::optional<std::set<SettingKey>>& initExistingKeys) {
  StoredSettings stored{{}, initExistingKeys.value_or(std::set<SettingKey>())};
  auto& result = stored.settings;
  result.reserve(rows.size());
  for (const auto& row : rows) {
    const auto key = static_cast<SettingKey>(row.key);
    const bool present = stored.presentKeys.count(key) > 0;
    if (present && row.override == 0) {
      continue;
    }
    if (present) {
      // An administrator's row replaces whatever was taken for its key so far.
      auto kept = std::remove_if(result.begin(), result.end(),
                                 [key](const Setting& earlier) { return earlier.key() == key; });
      result.erase(kept, result.end());
    } else {
      stored.presentKeys.insert(key);
    }
    fillSetting(result.emplace_back(), row, decrypted);
  }
  return stored;
}

std::map<Service::SettingKey, Setting> Service::getStoredSettingsByKey(
    const platform::DbDomain& domain, bool decrypted, platform::DomainModelContext& context) {
  std::map<SettingKey, Setting> byKey;
  const auto stored = getSettings(domain, decrypted, std::nullopt, context);
  for (const auto& setting : stored.settings) {
    byKey[setting.key()] = setting;
  }
  return byKey;
}

void Service::writeSettings(const platform::DbDomain& domain, const std::vector<Setting>& settings,
                            platform::DomainModelContext& context) {
  try {
    for (const auto& setting : settings) {
      context.upsertSetting(rowOf(domain, setting));
    }
  } catch (...) {
    // No row without its value may reach the store, not even with a later save.
    context.rollback();
    throw;
  }
}

}  // namespace vx
