#pragma once

#include <cstdint>

namespace vx::platform {

// What local data the File Provider keeps when it removes a domain, by the
// framework's raw values.
enum class FileProviderDomainRemovalMode : std::int64_t {
  removeAll = 0,
  preserveDirtyUserData = 1,
  preserveDownloadedUserData = 2,
};

}  // namespace vx::platform
