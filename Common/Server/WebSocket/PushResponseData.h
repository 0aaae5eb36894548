#pragma once

#include <string>

namespace vx {

// The "data" of a push message: the identifier of the ping it answers.
struct PushResponseData {
  std::string pingid;

  // PushResponseData(pingid: "7")
  std::string description() const;
  bool operator==(const PushResponseData&) const = default;
};

}  // namespace vx
