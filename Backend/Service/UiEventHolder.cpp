/*
 * Queues user-interface events per domain id and keeps the ids that a broadcast goes to. addEvent
 * does not consult those ids, so events can wait for a domain that was never registered, whereas
 * addEventToAllDomains reaches only the ids registered by then. Lists are kept in arrival order
 * but taken from the end.
 */
#include "Backend/Service/UiEventHolder.h"

#include <algorithm>

namespace vx {

UiEventHolder& UiEventHolder::shared() {
  static auto* holder = new UiEventHolder();
  return *holder;
}

void UiEventHolder::registerDomain(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  // A duplicate id would make addEventToAllDomains queue each broadcast twice for that domain.
  if (std::find(eventDomainIds_.begin(), eventDomainIds_.end(), domainId) ==
      eventDomainIds_.end()) {
    eventDomainIds_.push_back(domainId);
  }
}

void UiEventHolder::addEvent(const SingleUiEvent& event) {
  if (!event.has_domain()) {
    return;
  }
  std::lock_guard lock(mutex_);
  events_[event.domain().id()].push_back(event);
}

void UiEventHolder::addEventToAllDomains(const SingleUiEvent& event) {
  std::lock_guard lock(mutex_);
  for (const auto& id : eventDomainIds_) {
    SingleUiEvent copy = event;
    Domain domain;
    domain.set_id(id);
    *copy.mutable_domain() = std::move(domain);
    events_[id].push_back(std::move(copy));
  }
}

std::optional<SingleUiEvent> UiEventHolder::takeLatestEvent(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  auto found = events_.find(domainId);
  if (found == events_.end() || found->second.empty()) {
    return std::nullopt;
  }
  SingleUiEvent latest = std::move(found->second.back());
  // Removes only the newest event: after adding A, B and C, successive calls return C, B, A and
  // then nothing.
  found->second.pop_back();
  return latest;
}

std::vector<std::string> UiEventHolder::eventDomainIds() const {
  std::lock_guard lock(mutex_);
  return eventDomainIds_;
}

std::vector<SingleUiEvent> UiEventHolder::pendingEvents(const std::string& domainId) const {
  std::lock_guard lock(mutex_);
  auto found = events_.find(domainId);
  return found == events_.end() ? std::vector<SingleUiEvent>{} : found->second;
}

}  // namespace vx
