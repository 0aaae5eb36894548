#pragma once

#include <optional>
#include <vector>

#include "stelvo_events.pb.h"

// Builds the user-interface events that the backend raises itself.
namespace vx::singleUiEvent {

// Whom an event is addressed to: one domain, or every domain registered at the
// user-interface event holder (the event then carries no domain of its own).
class Domains {
 public:
  static Domains one(Domain domain) { return Domains(std::move(domain)); }
  static Domains all() { return Domains(std::nullopt); }

  const std::optional<Domain>& domain() const { return domain_; }

 private:
  explicit Domains(std::optional<Domain> domain) : domain_(std::move(domain)) {}

  std::optional<Domain> domain_;
};

// The importance and the one area that an event type implies.
SingleUiEvent::Importance importanceOf(int eventType);
SingleUiEvent::Area areaOf(int eventType);

// A new event of the type for the addressed domains. Without an importance or
// areas, those of the type are used; a given list, even an empty one, is kept.
SingleUiEvent make(SingleUiEvent::UiEventType eventType, const Domains& domains,
                   std::optional<SingleUiEvent::Importance> importance = std::nullopt,
                   std::optional<std::vector<SingleUiEvent::Area>> areas = std::nullopt);

}  // namespace vx::singleUiEvent
