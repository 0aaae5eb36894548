#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Common/Utilities/ContinuationWaiters.h"
#include "stelvo_activities.pb.h"

namespace vx {

// The pinned roots that a client stored per domain id, and per domain the
// waiter that wakes the GetPinRootItems streams after a store. Entries are
// made on first use and outlive their domain.
class PinRootItemsHolder {
 public:
  struct DomainPinRootItems {
    PinRootItems pinRootItems;
    // Its generation counts the stores that found the entry present.
    std::shared_ptr<ContinuationWaiters> waiter;
  };

  static PinRootItemsHolder& shared();

  // The domain's waiter; the domain's entry is made first, with an empty list
  // and a waiter at generation 0, when it has none.
  std::shared_ptr<ContinuationWaiters> waiter(const std::string& domainId);
  // The stored list, empty when the domain has no entry; makes no entry.
  PinRootItems pinRootItems(const std::string& domainId) const;
  // Replaces the domain's list and then wakes its waiter. A domain without an
  // entry gets one with the list and a new waiter, and nobody is woken.
  void setPinRootItems(PinRootItems items, const std::string& domainId);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, DomainPinRootItems> topPinRootItems_;
};

}  // namespace vx
