#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Common/Server/Sharing/SharePathPermission.h"

namespace vx {

// The share permissions on one path, each list in document order.
struct SharePathWithPermissions {
  std::vector<SharePathPermission> publics;
  std::vector<SharePathPermission> users;
  std::vector<SharePathPermission> groups;

  // From the reply document; never fails: an entry that cannot be read is left
  // out, and a reply without permissions gives three empty lists.
  static SharePathWithPermissions fromXml(const pugi::xml_node& document);
  std::string description() const;
  bool operator==(const SharePathWithPermissions&) const = default;
};

}  // namespace vx
