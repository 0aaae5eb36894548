#pragma once

#include <cstdint>
#include <string>

namespace vx::platform {

// The identity of one record of the local store: its entity and its row. Rows
// are never reused, so an identity names at most one record ever.
struct DomainModelObjectID {
  std::string entity;
  std::int64_t rowId = 0;
};

}  // namespace vx::platform
