#pragma once

#include <optional>
#include <string>

namespace vx {

// The meta element of a share reply. As read, both texts are set: the one the
// reply did not carry is empty.
struct Meta {
  std::optional<std::string> message;
  std::optional<std::string> error;

  std::string description() const;
  bool operator==(const Meta&) const = default;
};

}  // namespace vx
