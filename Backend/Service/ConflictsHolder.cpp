#include "Backend/Service/ConflictsHolder.h"

namespace vx {

ConflictsHolder& ConflictsHolder::shared() {
  static auto* holder = new ConflictsHolder();
  return *holder;
}

std::shared_ptr<ContinuationWaiters> ConflictsHolder::waiters(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  auto& waiters = wakeups_[domainId];
  if (!waiters) waiters = std::make_shared<ContinuationWaiters>();
  return waiters;
}

void ConflictsHolder::notify(const std::string& domainId) {
  std::shared_ptr<ContinuationWaiters> waiters;
  {
    std::lock_guard lock(mutex_);
    const auto entry = wakeups_.find(domainId);
    if (entry == wakeups_.end()) return;
    waiters = entry->second;
  }
  waiters->notifyAll();
}

}  // namespace vx
