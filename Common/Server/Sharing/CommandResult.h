#pragma once

#include <cstdint>
#include <string>

namespace vx {

// The reply of a command-style call (commands/command): a result of 1 is
// success, and the calls that return one fail for any other value.
struct CommandResult {
  std::string type;
  std::int64_t result = 0;
  std::string message;
  bool operator==(const CommandResult&) const = default;
};

}  // namespace vx
