#pragma once

#include <string>

#include "Common/Server/Sharing/SharePathPermissionForSet.h"
#include "Common/Server/XmlLookup.h"

namespace vx {

// One principal (public link, user or group) with its rights on a path.
struct SharePathPermission {
  std::string id;
  std::string name;
  SharePathPermissionForSet permission;

  // A flag is true only for "1"; a missing flag, id or name fails the entry.
  static SharePathPermission fromXml(const XmlLookup& entry);
  std::string description() const;
  bool operator==(const SharePathPermission&) const = default;
};

}  // namespace vx
