#pragma once

#include <optional>
#include <string>

namespace vx {

// One administrator of a group found by a group search.
struct SearchGroupsAdminResp {
  std::string username;
  std::optional<bool> deletePermission;
  std::optional<bool> addPermission;
  bool operator==(const SearchGroupsAdminResp&) const = default;
};

}  // namespace vx
