#include "Backend/Service/SingleUiEventBuilder.h"

#include <cstdint>

namespace vx::singleUiEvent {

namespace {

// Event types as bits of their number: account and application events,
// locking events, and the important ones among locking and conflict events.
constexpr std::uint32_t generalTypes = 0x1E1FFF;
constexpr std::uint32_t lockingTypes = 0x1E000;
constexpr std::uint32_t importantTypes = 0x218000;
constexpr int lastNamedType = SingleUiEvent::CONFLICT;

bool hasBit(std::uint32_t mask, int eventType) {
  return (mask >> eventType) & 1U;
}

// A number that names no type is treated like an account event.
bool isGeneral(int eventType) {
  return eventType < 0 || eventType > lastNamedType || hasBit(generalTypes, eventType);
}

}  // namespace

SingleUiEvent::Importance importanceOf(int eventType) {
  if (isGeneral(eventType)) {
    return SingleUiEvent::IMPORTANCE_SYSTEM;
  }
  if (hasBit(importantTypes, eventType)) {
    return SingleUiEvent::IMPORTANCE_IMPORTANT;
  }
  return SingleUiEvent::IMPORTANCE_VERBOSE;
}

SingleUiEvent::Area areaOf(int eventType) {
  if (isGeneral(eventType)) {
    return SingleUiEvent::AREA_GENERAL;
  }
  if (hasBit(lockingTypes, eventType)) {
    return SingleUiEvent::AREA_LOCKING;
  }
  return SingleUiEvent::AREA_CONFLICT;
}

SingleUiEvent make(SingleUiEvent::UiEventType eventType, const Domains& domains,
                   std::optional<SingleUiEvent::Importance> importance,
                   std::optional<std::vector<SingleUiEvent::Area>> areas) {
  SingleUiEvent event;
  event.set_eventtype(eventType);
  if (domains.domain()) {
    *event.mutable_domain() = *domains.domain();
  }
  event.set_importance(importance.value_or(importanceOf(eventType)));
  if (areas) {
    for (auto area : *areas) {
      event.add_areas(area);
    }
  } else {
    event.add_areas(areaOf(eventType));
  }
  return event;
}

}  // namespace vx::singleUiEvent
