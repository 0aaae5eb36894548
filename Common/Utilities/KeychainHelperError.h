#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A failure to obtain the settings-encryption key, with its message.
class KeychainHelperError : public std::runtime_error {
 public:
  explicit KeychainHelperError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vx
