#include "Backend/Handlers/HandlerTimings.h"

#include "Backend/Handlers/DomainStartSteps.h"
#include "Common/Utilities/FatalStop.h"

namespace vx {

HandlerTimings HandlerTimings::defaults() {
  HandlerTimings defaults;
  // Ends at once: the server's threads are still running, so nothing of the
  // process is torn down behind their backs.
  defaults.endProcess = [](int status) {
    endProcessNow(status);
  };
  defaults.startBackgroundWork = DomainStartSteps::startBackgroundWork;
  return defaults;
}

HandlerTimings& handlerTimings() {
  static HandlerTimings timings = HandlerTimings::defaults();
  return timings;
}

}  // namespace vx
