#pragma once

#include <mutex>

#include "Backend/Push/WSEventListener.h"

namespace vx {

// Serialises the timer restarts of one channel client, so a restart cancels
// exactly the timer it replaces.
class WSEventListenerActor {
 public:
  void restartTask(const Domain& domain, WSEventListener::Action runRtmPing,
                   WSEventListener::Action restartConnection);

 private:
  std::mutex mutex_;
  WSEventListener listener_;
};

}  // namespace vx
