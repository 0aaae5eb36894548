#include <boost/asio/awaitable.hpp>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SettingsError.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

void removeAll(std::string& text, const std::string& part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
}

// The value of the key in the settings view, where the last entry of a key
// wins (an override from the property list over a stored one).
const std::string* viewValue(const std::map<Setting::SettingKey, std::string>& values,
                             Setting::SettingKey key) {
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

}  // namespace

boost::asio::awaitable<std::string> Service::setDomainDisplayName(Domain domain) {
  auto read = getSettingValues(domain, false);
  const auto settings = co_await std::move(read);
  const std::string* profileName = viewValue(settings, Setting::PROFILENAME);
  if (profileName == nullptr) {
    throw SettingsError("Profile name not set");
  }
  const std::string* serverUrl = viewValue(settings, Setting::SERVERURL);
  if (serverUrl == nullptr) {
    throw SettingsError("Server URL not set");
  }
  std::string host = *serverUrl;
  removeAll(host, "https://");
  removeAll(host, "http://");
  const std::string displayName = *profileName + "@" + (isTestMode() ? "#" : "") + host;
  Setting setting;
  setting.set_key(Setting::DOMAIN_DISPLAY_NAME);
  setting.set_value(displayName);
  std::exception_ptr failure;
  try {
    std::vector<Setting> toSave{setting};
    auto save = saveSettings(domain, std::move(toSave));
    co_await std::move(save);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    throw SettingsError("Error setting display domain name: " + errorDescription(failure));
  }
  co_return displayName;
}

}  // namespace vx
