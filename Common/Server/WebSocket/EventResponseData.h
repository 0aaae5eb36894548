#pragma once

#include "Common/Server/WebSocket/EventDetails.h"

namespace vx {

// The "data" of an event message.
struct EventResponseData {
  EventDetails event;

  bool operator==(const EventResponseData&) const = default;
};

}  // namespace vx
