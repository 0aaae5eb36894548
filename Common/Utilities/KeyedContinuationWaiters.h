#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Common/Utilities/ContinuationWaiters.h"

namespace vx {

// One ContinuationWaiters per key (per domain id), made on first acquisition and kept for
// the life of the owner, so a key's object never changes while anyone may wait on it.
template <class Key, class Hash = std::hash<Key>>
class KeyedContinuationWaiters {
 public:
  std::shared_ptr<ContinuationWaiters> acquireWaiters(const Key& key) {
    std::lock_guard guard(lock_);
    auto [entry, created] = continuationWaiters_.try_emplace(key);
    if (created) {
      entry->second.waiters = std::make_shared<ContinuationWaiters>();
    } else {
      ++entry->second.refs;
    }
    return entry->second.waiters;
  }

  // Nobody can be waiting on a key that was never acquired, so that does nothing.
  void notifyAll(const Key& key) {
    std::shared_ptr<ContinuationWaiters> waiters;
    {
      std::lock_guard guard(lock_);
      auto entry = continuationWaiters_.find(key);
      if (entry == continuationWaiters_.end()) return;
      waiters = entry->second.waiters;
    }
    waiters->notifyAll();
  }

 private:
  struct Waiter {
    std::int64_t refs = 1;
    std::shared_ptr<ContinuationWaiters> waiters;
  };

  std::mutex lock_;
  std::unordered_map<Key, Waiter, Hash> continuationWaiters_;
};

}  // namespace vx
