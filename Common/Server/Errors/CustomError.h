#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A plain message error: its description is the text itself.
class CustomError : public std::runtime_error {
 public:
  explicit CustomError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

}  // namespace vx
