#pragma once

namespace vx {

// The rights a user is given on a share.
struct UserAccessForSet {
  bool write = false;
  bool sync = false;
  bool share = false;
  bool download = false;
  bool disallowDelete = false;
  bool allowManage = false;
  bool operator==(const UserAccessForSet&) const = default;
};

}  // namespace vx
