#pragma once

#include <string>

#include "Common/Server/XmlLookup.h"

namespace vx {

// One group of a share with the group's rights.
struct GroupAccess {
  std::string groupId;
  std::string groupName;
  bool canRead = false;
  bool canWrite = false;
  bool canSync = false;
  bool canShare = false;
  bool canDownload = false;
  bool disallowDelete = false;
  bool allowManage = false;

  // The nine required children of one group element, in field order.
  static GroupAccess fromXml(const XmlLookup& group);
  std::string description() const;
  bool operator==(const GroupAccess&) const = default;
};

}  // namespace vx
