#pragma once

#include <cstdint>
#include <string>

namespace vx::platform {

// One domain record of the local store.
struct DbDomain {
  std::int64_t rowId = 0;
  // Seconds since 1970 at which the record was inserted.
  double created = 0;
  std::string name;
  // The stored attribute "new": true from insertion until the domain is started.
  bool isNew = true;
};

}  // namespace vx::platform
