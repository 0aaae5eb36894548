/*
 * Holds the lock across cancel and replace, so two simultaneous events cannot leave an uncancelled
 * timer behind.
 */
#include "Backend/Push/WSEventListenerActor.h"

namespace vx {

void WSEventListenerActor::restartTask(const Domain& domain, WSEventListener::Action runRtmPing,
                                       WSEventListener::Action restartConnection) {
  std::lock_guard lock(mutex_);
  listener_.restartTask(domain, std::move(runRtmPing), std::move(restartConnection));
}

}  // namespace vx
