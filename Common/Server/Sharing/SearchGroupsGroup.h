#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Common/Server/Sharing/SearchGroupsAdminResp.h"
#include "Common/Server/XmlLookup.h"

namespace vx {

// One group found by a group search. Its reader never fails: a flag is true
// only for "1", a number that does not parse and a missing element are absent.
struct SearchGroupsGroup {
  std::string groupId;
  std::string groupName;
  std::optional<std::string> emailId;
  std::optional<std::string> createdOn;
  std::optional<std::int64_t> createdOnTimestamp;
  std::optional<std::string> autoSyncGroup;
  std::optional<bool> removeMembersOnSync;
  std::optional<bool> disableMembersOnSync;
  std::optional<std::string> everyoneGroup;
  std::optional<std::int64_t> memberCount;
  std::vector<SearchGroupsAdminResp> admins;

  // None when the group has no groupid or no groupname; administrators without
  // a username are left out.
  static std::optional<SearchGroupsGroup> fromXml(const XmlLookup& group);
  bool operator==(const SearchGroupsGroup&) const = default;
};

}  // namespace vx
