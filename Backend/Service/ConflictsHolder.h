#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Common/Utilities/ContinuationWaiters.h"

namespace vx {

// One waiter per domain id for the conflict streams, made by the domain's
// first stream and kept for the process.
class ConflictsHolder {
 public:
  static ConflictsHolder& shared();

  std::shared_ptr<ContinuationWaiters> waiters(const std::string& domainId);
  // Wakes the domain's streams; makes no waiter when none exists.
  void notify(const std::string& domainId);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<ContinuationWaiters>> wakeups_;
};

}  // namespace vx
