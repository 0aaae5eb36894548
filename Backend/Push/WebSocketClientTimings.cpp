#include "Backend/Push/WebSocketClientTimings.h"

namespace vx {

WebSocketClientTimings& webSocketClientTimings() {
  static auto* timings = new WebSocketClientTimings(WebSocketClientTimings::defaults());
  return *timings;
}

}  // namespace vx
