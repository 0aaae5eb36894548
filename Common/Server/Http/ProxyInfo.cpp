/*
 * Builds a proxy description from optional parts, with a default for each missing one, and hands
 * it on only while enabled.
 */
#include "Common/Server/Http/ProxyInfo.h"

namespace vx {

ProxyInfo ProxyInfo::make(std::optional<bool> enabled, std::optional<std::string> url,
                          std::optional<std::int64_t> port, std::optional<std::string> userName,
                          std::optional<std::string> password) {
  ProxyInfo info;
  info.enabled = enabled.value_or(false);
  // An empty url is not a missing one: it stays empty here, and ProxySettings::transportHost puts
  // the placeholder in.
  info.url = url.value_or(placeholderHost);
  info.port = port.value_or(0);
  info.userName = userName.value_or("");
  info.password = password.value_or("");
  return info;
}

std::optional<ProxySettings> ProxyInfo::settings() const {
  if (!enabled) return std::nullopt;
  return ProxySettings{url, port, userName, password};
}

}  // namespace vx
