#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Common/Server/Http/ProxySettings.h"

namespace vx {

// The HTTP proxy of a client object.
struct ProxyInfo {
  // Stands in for a missing proxy host; it can never resolve.
  static constexpr const char* placeholderHost = "proxy-not-set.invalid";

  bool enabled = false;
  std::string url = placeholderHost;
  std::int64_t port = 0;
  std::string userName;
  std::string password;

  static ProxyInfo make(std::optional<bool> enabled, std::optional<std::string> url,
                        std::optional<std::int64_t> port, std::optional<std::string> userName,
                        std::optional<std::string> password);

  // What the connections of a client go through: none when not enabled.
  std::optional<ProxySettings> settings() const;
};

}  // namespace vx
