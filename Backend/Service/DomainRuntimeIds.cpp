#include "Backend/Service/DomainRuntimeIds.h"

namespace vx {

DomainRuntimeIds& DomainRuntimeIds::shared() {
  static auto* holder = new DomainRuntimeIds();
  return *holder;
}

void DomainRuntimeIds::setRuntimeId(const std::string& domainId, const std::string& runtimeId) {
  std::lock_guard lock(mutex_);
  runtimeIds_[domainId] = runtimeId;
}

std::optional<std::string> DomainRuntimeIds::runtimeId(const std::string& domainId) const {
  std::lock_guard lock(mutex_);
  auto found = runtimeIds_.find(domainId);
  if (found == runtimeIds_.end()) {
    return std::nullopt;
  }
  return found->second;
}

}  // namespace vx
