#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "Common/Server/Errors/PlatformError.h"

namespace vx {

// What one armed read of a connection ended with: a failure, a text message
// or a data message.
using WebSocketReceiveResult = std::variant<PlatformError, std::string, std::vector<std::uint8_t>>;

}  // namespace vx
