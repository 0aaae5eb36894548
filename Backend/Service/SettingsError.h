#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A failure of a domain or settings operation, carried as its message ("No
// AppDir", "Cannot unwrap domain object id", "Domain not found", ...).
class SettingsError : public std::runtime_error {
 public:
  explicit SettingsError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vx
