#pragma once

#include <string>

namespace vx::platform {

// One File Provider domain of the application.
struct FileProviderDomain {
  std::string identifier;
  std::string displayName;
  // False after a disconnect until the next reconnect.
  bool connected = true;
  std::string disconnectReason;

  bool operator==(const FileProviderDomain&) const = default;
};

}  // namespace vx::platform
