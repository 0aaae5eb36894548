#pragma once

#include <string>
#include <variant>

#include "Common/Server/WebSocket/EventResponseData.h"
#include "Common/Server/WebSocket/PushResponseData.h"

namespace vx {

// One message of the push channel, by the JSON type of its "data": a push
// (a ping answer), the server's welcome text, or an event.
using ResponseType = std::variant<PushResponseData, std::string, EventResponseData>;

}  // namespace vx
