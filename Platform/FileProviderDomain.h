#pragma once

#include <cstdint>
#include <string>

namespace vx::platform {

// One File Provider domain of the application.
struct FileProviderDomain {
  std::string identifier;
  std::string displayName;
  // False after a disconnect until the next reconnect.
  bool connected = true;
  std::string disconnectReason;
  // The framework's testing modes (bits): always enabled 1, interactive 2.
  std::uint32_t testingModes = 0;
  // The options of the last disconnect (temporary 1).
  std::uint32_t disconnectOptions = 0;

  bool operator==(const FileProviderDomain&) const = default;
};

}  // namespace vx::platform
