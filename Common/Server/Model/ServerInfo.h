#pragma once

#include <string>

#include "stelvo_domains.pb.h"

namespace vx {

// The account a client object talks to. For device authentication `password`
// holds the device code.
struct ServerInfo {
  std::string url;
  std::string userName;
  std::string password;
  std::string rmcID;
  Setting::LoginType loginType = Setting::UsernamePassword;
};

}  // namespace vx
