#pragma once

#include <string>

namespace vx {

// One share that a server event names.
struct ShareDetails {
  std::string shared_path;
  bool can_download = false;
  bool can_upload = false;

  bool operator==(const ShareDetails&) const = default;
};

}  // namespace vx
