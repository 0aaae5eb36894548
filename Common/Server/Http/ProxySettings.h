#pragma once

#include <cstdint>
#include <string>

namespace vx {

// The HTTP proxy of a session as the transport applies it.
struct ProxySettings {
  std::string host;
  std::int64_t port = 0;
  std::string userName;
  std::string password;
};

}  // namespace vx
