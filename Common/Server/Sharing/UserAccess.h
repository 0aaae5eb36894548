#pragma once

#include <cstdint>
#include <string>

#include "Common/Server/XmlLookup.h"

namespace vx {

// One user of a share with the user's rights.
struct UserAccess {
  std::string name;
  bool canRead = false;
  bool canWrite = false;
  bool canSync = false;
  bool canShare = false;
  bool canDownload = false;
  bool disallowDelete = false;
  bool allowManage = false;
  std::int64_t status = 0;

  std::string description() const;
  bool operator==(const UserAccess&) const = default;
};

// The eight required children of one user element, then its status.
UserAccess parseUserAccess(const XmlLookup& user);
// The status element as a decimal number; 0 for anything else, never a failure.
std::int64_t parseUserAccessStatus(const XmlLookup& user);

}  // namespace vx
