#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stelvo_events.pb.h"

namespace vx {

// The pending user-interface events of every domain id, and the ids for which
// an event stream has been opened since the process started.
class UiEventHolder {
 public:
  static UiEventHolder& shared();

  // Registers the id once; registered ids are never dropped.
  void registerDomain(const std::string& domainId);
  // Appends the event to its domain's list; an event without domain is dropped.
  void addEvent(const SingleUiEvent& event);
  // Appends one copy per registered id, each carrying only that id as domain.
  // Wakes nobody: the caller notifies the event waiters afterwards.
  void addEventToAllDomains(const SingleUiEvent& event);
  // Takes the most recently added pending event of the domain, if any.
  std::optional<SingleUiEvent> takeLatestEvent(const std::string& domainId);

  std::vector<std::string> eventDomainIds() const;
  // The domain's pending events, oldest first.
  std::vector<SingleUiEvent> pendingEvents(const std::string& domainId) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> eventDomainIds_;
  std::map<std::string, std::vector<SingleUiEvent>> events_;
};

}  // namespace vx
