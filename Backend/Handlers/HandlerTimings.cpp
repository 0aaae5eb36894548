#include "Backend/Handlers/HandlerTimings.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

HandlerTimings& handlerTimings() {
  static HandlerTimings timings = [] {
    HandlerTimings defaults;
    // Ends at once: the server's threads are still running, so nothing of the
    // process is torn down behind their backs.
    defaults.endProcess = [](int status) {
      std::fflush(nullptr);
      std::_Exit(status);
    };
    return defaults;
  }();
  return timings;
}

}  // namespace vx
