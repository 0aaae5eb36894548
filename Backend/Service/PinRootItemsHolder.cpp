#include "Backend/Service/PinRootItemsHolder.h"

#include <utility>

namespace vx {

PinRootItemsHolder& PinRootItemsHolder::shared() {
  static auto* holder = new PinRootItemsHolder();
  return *holder;
}

std::shared_ptr<ContinuationWaiters> PinRootItemsHolder::waiter(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  auto& entry = topPinRootItems_[domainId];
  if (!entry.waiter) entry.waiter = std::make_shared<ContinuationWaiters>();
  return entry.waiter;
}

PinRootItems PinRootItemsHolder::pinRootItems(const std::string& domainId) const {
  std::lock_guard lock(mutex_);
  const auto found = topPinRootItems_.find(domainId);
  return found == topPinRootItems_.end() ? PinRootItems() : found->second.pinRootItems;
}

void PinRootItemsHolder::setPinRootItems(PinRootItems items, const std::string& domainId) {
  std::shared_ptr<ContinuationWaiters> toWake;
  {
    std::lock_guard lock(mutex_);
    const auto found = topPinRootItems_.find(domainId);
    if (found == topPinRootItems_.end()) {
      topPinRootItems_.emplace(
          domainId, DomainPinRootItems{std::move(items), std::make_shared<ContinuationWaiters>()});
      return;
    }
    found->second.pinRootItems = std::move(items);
    toWake = found->second.waiter;
  }
  // Woken after the store, outside the lock: a woken stream reads the list
  // again and finds the new one.
  toWake->notifyAll();
}

}  // namespace vx
