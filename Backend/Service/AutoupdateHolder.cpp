#include "Backend/Service/AutoupdateHolder.h"

namespace vx {

AutoupdateHolder& AutoupdateHolder::shared() {
  static auto* holder = new AutoupdateHolder();
  return *holder;
}

std::optional<NewAutoUpdate> AutoupdateHolder::lastUpdate() const {
  std::lock_guard lock(mutex_);
  return lastUpdate_;
}

void AutoupdateHolder::setLastUpdate(NewAutoUpdate update) {
  std::lock_guard lock(mutex_);
  lastUpdate_ = std::move(update);
}

}  // namespace vx
