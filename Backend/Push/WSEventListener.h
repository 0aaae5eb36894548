#pragma once

#include <functional>
#include <memory>

#include "stelvo_domains.pb.h"

namespace vx {

// The silence watch of one channel: the most recently started timer. Each
// restart cancels the timer it replaces; a cancelled timer ends at its next
// sleep without acting. Not safe on its own across threads: the client's
// WSEventListenerActor serialises it.
class WSEventListener {
 public:
  using Action = std::function<void()>;

  WSEventListener() = default;
  WSEventListener(const WSEventListener&) = delete;
  WSEventListener& operator=(const WSEventListener&) = delete;
  ~WSEventListener();

  // Replaces the running timer: after the silence limit it runs `runRtmPing`,
  // after the wait after the ping `restartConnection`.
  void restartTask(const Domain& domain, Action runRtmPing, Action restartConnection);

 private:
  class Timer;
  std::shared_ptr<Timer> task_;
};

}  // namespace vx
