#pragma once

#include <optional>
#include <string>

namespace vx::platform {

// A fresh random (version 4) UUID in its 36-character upper-case text form;
// none when the random source fails.
std::optional<std::string> randomUUID();

}  // namespace vx::platform
