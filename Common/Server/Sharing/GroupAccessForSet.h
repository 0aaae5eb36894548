#pragma once

namespace vx {

// The rights a group is given on a share.
struct GroupAccessForSet {
  bool write = false;
  bool sync = false;
  bool share = false;
  bool download = false;
  bool disallowDelete = false;
  bool allowManage = false;
  bool operator==(const GroupAccessForSet&) const = default;
};

}  // namespace vx
