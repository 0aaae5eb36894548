#pragma once

#include <string>

namespace vx {

// One coded failure the server reports: "CLVX-" and digits, what it means, and
// whether repeating the call may cure it.
struct VaultrixErrorEntry {
  std::string errorCode;
  std::string description;
  bool retryable = false;
};

}  // namespace vx
