#pragma once

#include <string>

namespace vx {

// The signed-in user's profile as the server keeps it.
struct ProfileSettings {
  std::string nickname;
  std::string peerid;
  std::string displayname;
  std::string email;
  bool isremote = false;
  std::string emailverifytag;
  bool operator==(const ProfileSettings&) const = default;
};

}  // namespace vx
