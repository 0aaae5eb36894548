#pragma once

#include <chrono>

namespace vx {

// The waits of the Stelvo handlers, with the values the service runs with.
// Only tests change them, before the calls they time.
struct HandlerTimings {
  // How often a move between storages looks whether its destination is gone,
  // and how long it waits for that.
  std::chrono::nanoseconds moveDestinationPollInterval = std::chrono::milliseconds(100);
  std::chrono::nanoseconds moveDestinationWaitLimit = std::chrono::seconds(5);
};

// The process-wide table.
HandlerTimings& handlerTimings();

}  // namespace vx
