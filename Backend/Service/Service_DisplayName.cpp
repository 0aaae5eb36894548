#include <boost/asio/awaitable.hpp>
#include <exception>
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

const std::string* storedValue(const std::vector<Setting>& settings, Setting::SettingKey key) {
  for (const auto& setting : settings) {
    if (setting.key() == key) {
      return &setting.value();
    }
  }
  return nullptr;
}

}  // namespace

boost::asio::awaitable<std::string> Service::setDomainDisplayName(Domain domain) {
  auto read = getSettings(domain, false);
  const auto settings = co_await std::move(read);
  const std::string* profileName = storedValue(settings, Setting::PROFILENAME);
  if (profileName == nullptr) {
    throw SettingsError("Profile name not set");
  }
  const std::string* serverUrl = storedValue(settings, Setting::SERVERURL);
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
