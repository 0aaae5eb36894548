#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Common/Utilities/ConfigValue.h"
#include "stelvo_domains.pb.h"

namespace vx {

// The eight configuration keys that the remote-management XML and the
// mass-deployment property lists share, compared exactly: "serverurl",
// "profilename", "lockonopen", "runatstartup", "loglevel", "language",
// "logintype", "mutenotifications".
bool isConfigurationKey(const std::string& key);
// The five keys the remote-management XML may set: neither the server, the
// profile nor the login type.
bool isRemotelyConfigurable(const std::string& key);
// The keys whose values are integers (0 or 1); the others take text.
bool isIntegerConfigurationKey(const std::string& key);

// Whether the value is valid for the key; false for any other key.
bool isValidConfigValue(const std::string& key, const ConfigValue& value);

// The setting key and stored text of a configuration key, without validating:
// a text key's stored text is empty when the value is no text, an integer
// key's is "0" when the value is no integer. None for any other key.
std::optional<std::pair<Setting::SettingKey, std::string>> configSetting(const std::string& key,
                                                                         const ConfigValue& value);

}  // namespace vx
