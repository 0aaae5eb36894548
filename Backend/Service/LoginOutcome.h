#pragma once

#include <optional>
#include <string>

#include "stelvo_enums.pb.h"

namespace vx {

// What a domain login ended with. Expected failures are outcomes, not errors:
// the callers pass status and message on to the user-interface application.
struct LoginOutcome {
  // With OK: the COOKIES value of the session now in force; absent otherwise.
  std::optional<std::string> cookies;
  StartResults status = UNSPECIFIED;
  std::string message;
  // Whether the caller announces the outcome with a LOGIN_DONE event; false
  // only while a refused password waits out its throttle.
  bool notifyUi = true;

  bool operator==(const LoginOutcome&) const = default;
};

}  // namespace vx
