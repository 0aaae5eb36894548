#pragma once

#include <stdexcept>
#include <string>

namespace vx::platform {

// An error of the platform's Cocoa domain, with its code.
class CocoaError : public std::runtime_error {
 public:
  // A file that is not there.
  static constexpr int fileNoSuchFile = 4;

  CocoaError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace vx::platform
