#pragma once

#include <chrono>
#include <functional>

#include "stelvo_domains.pb.h"

namespace vx {

// The waits of the Stelvo handlers, with the values the backend runs with,
// and the two ways out of the handlers that in-process tests replace. Only
// tests change them, before the calls they time.
struct HandlerTimings {
  // How often a move between storages looks whether its destination is gone,
  // and how long it waits for that.
  std::chrono::nanoseconds moveDestinationPollInterval = std::chrono::milliseconds(100);
  std::chrono::nanoseconds moveDestinationWaitLimit = std::chrono::seconds(5);
  // GetDomains: how long a domain that was logged in before is given to
  // appear as mounted before the list is read again.
  std::chrono::nanoseconds mountRetryDelay = std::chrono::seconds(2);
  // RemoveDomain: the request timeout of the lock-session call, in seconds.
  double lockSessionTimeoutSeconds = 2.0;
  // Exit: how long the process waits for its reply to go out, at most, and the
  // pause after the domains are disconnected.
  std::chrono::nanoseconds exitReplyWait = std::chrono::seconds(1);
  std::chrono::nanoseconds exitPause = std::chrono::microseconds(100);
  // How Exit ends the process with its status; in-process tests record it.
  std::function<void(int status)> endProcess;
  // How Start sets a mounted domain's background work going; in-process tests
  // record it, so that no poller outlives them.
  std::function<void(const Domain& domain)> startBackgroundWork;

  // The values the backend runs with.
  static HandlerTimings defaults();
};

// The process-wide table.
HandlerTimings& handlerTimings();

}  // namespace vx
