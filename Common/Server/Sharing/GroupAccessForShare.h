#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Common/Server/Sharing/GroupAccess.h"

namespace vx {

// The groups of a share, in reply order, and whether the share is public.
struct GroupAccessForShare {
  bool isPublic = false;
  std::vector<GroupAccess> groups;

  std::string description() const;
  bool operator==(const GroupAccessForShare&) const = default;
};

// groups/meta/ispublic and every groups/group; the first element that cannot be
// read fails the whole reply.
GroupAccessForShare parseGroupAccessReply(const pugi::xml_node& document);

}  // namespace vx
