#include "Backend/Handlers/HandlerTimings.h"

namespace vx {

HandlerTimings& handlerTimings() {
  static auto* timings = new HandlerTimings();
  return *timings;
}

}  // namespace vx
