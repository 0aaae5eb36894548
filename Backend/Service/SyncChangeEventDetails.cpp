/*
 * Buffers sync-change events per domain id behind one mutex, so that one thread can append while
 * another drains. takeEvents empties a list and also re-arms the overflow warning that addEvent
 * gives once per full spell.
 */
#include "Backend/Service/SyncChangeEventDetails.h"

#include "Common/Utilities/Log.h"

namespace vx {

SyncChangeEventDetails& SyncChangeEventDetails::shared() {
  static auto* holder = new SyncChangeEventDetails();
  return *holder;
}

void SyncChangeEventDetails::addEvent(const std::string& domainId, const EventDetails& event) {
  bool warn = false;
  {
    std::lock_guard lock(mutex_);
    auto& list = events_[domainId];
    if (list.size() >= maxEventsPerDomain) {
      // At 10,000 entries this erases 10,000 - 10,000 + 1 = 1, so the push below ends exactly at
      // the cap.
      list.erase(list.begin(),
                 list.begin() + static_cast<std::ptrdiff_t>(list.size() - maxEventsPerDomain + 1));
      // insert reports true only for an id not yet in the set, which limits the warning to one
      // until takeEvents erases it.
      warn = overflowed_.insert(domainId).second;
    }
    list.push_back(event);
  }
  if (warn) {
    logWarning("Sync change list of domain " + domainId + " is full (" +
               std::to_string(maxEventsPerDomain) + " events): dropping the oldest");
  }
}

std::vector<EventDetails> SyncChangeEventDetails::takeEvents(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  overflowed_.erase(domainId);
  auto entry = events_.find(domainId);
  if (entry == events_.end()) {
    return {};
  }
  auto taken = std::move(entry->second);
  // A moved-from vector has no guaranteed content, so it is cleared explicitly.
  entry->second.clear();
  return taken;
}

std::vector<EventDetails> SyncChangeEventDetails::events(const std::string& domainId) const {
  std::lock_guard lock(mutex_);
  auto entry = events_.find(domainId);
  return entry == events_.end() ? std::vector<EventDetails>{} : entry->second;
}

}  // namespace vx
