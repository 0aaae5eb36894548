#pragma once

#include <optional>
#include <string_view>

#include "Common/Server/WebSocket/ResponseType.h"

namespace vx {

// The message held by the text of one frame, or none when the text is no
// message. Never throws; what it meets is logged. Safe on any thread.
std::optional<ResponseType> parseEventJSON(std::string_view responseData);

}  // namespace vx
