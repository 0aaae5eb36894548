#pragma once

#include <stdexcept>
#include <string>

namespace vx::platform {

// A failure of the local store that SQLite itself does not report: a damaged
// or foreign store file, or a record that no longer exists.
class DomainModelError : public std::runtime_error {
 public:
  explicit DomainModelError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vx::platform
