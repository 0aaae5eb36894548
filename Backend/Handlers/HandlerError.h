#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A handler's own plain message error ("Domain not set", "Domain not
// specified"): its text is both the log text and the status message.
class HandlerError : public std::runtime_error {
 public:
  explicit HandlerError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vx
