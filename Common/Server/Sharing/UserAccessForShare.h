#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Common/Server/Sharing/UserAccess.h"

namespace vx {

// The users of a share, in reply order, and whether the share is public.
struct UserAccessForShare {
  bool isPublic = false;
  std::vector<UserAccess> users;

  std::string description() const;
  bool operator==(const UserAccessForShare&) const = default;
};

// users/meta/ispublic and every users/user; the first element that cannot be
// read fails the whole reply.
UserAccessForShare parseUserAccessForShareReply(const pugi::xml_node& document);

}  // namespace vx
