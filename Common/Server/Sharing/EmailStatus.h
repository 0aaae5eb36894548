#pragma once

#include <string>

namespace vx {

// What the server reports after sending a share by e-mail; a status of false
// is a result, not a failure.
struct EmailStatus {
  bool status = false;
  std::string reason;
  bool operator==(const EmailStatus&) const = default;
};

}  // namespace vx
