#include "Backend/Service/OverrideSettingsHolder.h"

namespace vx {

OverrideSettingsHolder& OverrideSettingsHolder::shared() {
  static auto* holder = new OverrideSettingsHolder();
  return *holder;
}

void OverrideSettingsHolder::setOverrideSettings(const std::string& domainId,
                                                 OverrideSettings settings) {
  std::lock_guard lock(mutex_);
  overrideSettings_[domainId] = std::move(settings);
}

std::optional<OverrideSettingsHolder::OverrideSettings> OverrideSettingsHolder::overrideSettings(
    const std::string& domainId) const {
  std::lock_guard lock(mutex_);
  auto found = overrideSettings_.find(domainId);
  if (found == overrideSettings_.end()) {
    return std::nullopt;
  }
  return found->second;
}

void OverrideSettingsHolder::removeOverrideSettings(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  overrideSettings_.erase(domainId);
}

}  // namespace vx
