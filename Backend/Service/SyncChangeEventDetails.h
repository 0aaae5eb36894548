#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Common/Server/WebSocket/EventDetails.h"

namespace vx {

// The sync-change events of every domain id that its change stream has not
// taken yet, in arrival order. A list nobody drains keeps only its newest
// `maxEventsPerDomain` entries.
class SyncChangeEventDetails {
 public:
  static constexpr std::size_t maxEventsPerDomain = 10'000;

  static SyncChangeEventDetails& shared();

  // Appends the event to the domain's list. When the list is full the oldest
  // entry is dropped, with one warning until the list is next taken.
  void addEvent(const std::string& domainId, const EventDetails& event);
  // Takes the domain's whole list, leaving it empty.
  std::vector<EventDetails> takeEvents(const std::string& domainId);

  // The domain's list as it stands, oldest first.
  std::vector<EventDetails> events(const std::string& domainId) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<EventDetails>> events_;
  // Domains whose list dropped an entry since it was last taken.
  std::set<std::string> overflowed_;
};

}  // namespace vx
