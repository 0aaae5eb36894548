#pragma once

#include <string>

namespace vx {

// The rights of one principal on a shared path.
struct SharePathPermissionForSet {
  bool read = false;
  bool download = false;
  bool write = false;
  bool share = false;
  bool sync = false;
  bool delete_ = false;
  bool manage = false;

  std::string description() const;
  bool operator==(const SharePathPermissionForSet&) const = default;
};

}  // namespace vx
