#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vx {

// Where a backend started now would keep its socket and its log files, by the
// rules that the backend itself follows; scripts/run prints it before the
// backend starts. Reads the environment only: nothing is created.
struct BackendPaths {
  // The socket file of a backend outside test mode, in its container.
  static std::filesystem::path socketIn(const std::filesystem::path& container);
  // The socket file of a test-mode backend in slot n ("s-0", "s-1", ...).
  static std::filesystem::path slotSocketIn(const std::filesystem::path& container, unsigned n);

  // The lines that name the container folder, the socket and the log folder.
  static std::string describe();
};

}  // namespace vx
