/*
 * Keeps fetched server statuses in memory, one per domain plus the most recent overall, with one
 * mutex over both. Readers get copies made under the lock, and an empty optional when nothing has
 * been stored for what they ask.
 */
#include "Backend/Service/SystemStatusHolder.h"

namespace vx {

SystemStatusHolder& SystemStatusHolder::shared() {
  static auto* holder = new SystemStatusHolder();
  return *holder;
}

void SystemStatusHolder::setSystemStatus(const Domain& domain, const VXSystemStatus& status) {
  std::lock_guard lock(mutex_);
  systemStatus_[domain] = status;
  lastSystemStatus_ = status;
}

std::optional<VXSystemStatus> SystemStatusHolder::systemStatus(const Domain& domain) const {
  std::lock_guard lock(mutex_);
  auto found = systemStatus_.find(domain);
  if (found == systemStatus_.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<VXSystemStatus> SystemStatusHolder::lastSystemStatus() const {
  std::lock_guard lock(mutex_);
  return lastSystemStatus_;
}

}  // namespace vx
