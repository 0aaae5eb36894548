#pragma once

#include <cstdint>
#include <string>

namespace vx {

// One (source, sync id) pair of a folder's synchronisation state.
struct StatusSetItem {
  std::string source;
  std::int64_t syncid = 0;

  std::string description() const { return source + "," + std::to_string(syncid); }
  bool operator==(const StatusSetItem&) const = default;
};

}  // namespace vx
