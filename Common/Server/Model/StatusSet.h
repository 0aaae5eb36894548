#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Common/Server/Model/StatusSetItem.h"

namespace vx {

// A folder's synchronisation state as the server writes it: items separated
// by ";", each a source and a sync id separated by ",", e.g.
// "server,1234;local,1200".
struct StatusSet {
  std::vector<StatusSetItem> items;

  // Malformed pieces are dropped, never errors; a sync id that is no number
  // reads as -1.
  static StatusSet parse(std::string_view wire);
  std::string description() const;
  bool operator==(const StatusSet&) const = default;
};

}  // namespace vx
