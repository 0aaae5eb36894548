#include "Backend/Service/NeedMountWaitHolder.h"

namespace vx {

NeedMountWaitHolder& NeedMountWaitHolder::shared() {
  static auto* holder = new NeedMountWaitHolder();
  return *holder;
}

bool NeedMountWaitHolder::recordNew(const std::vector<std::string>& domainIds) {
  std::lock_guard lock(mutex_);
  bool anyNew = false;
  for (const auto& id : domainIds) {
    anyNew = waited_.insert(id).second || anyNew;
  }
  return anyNew;
}

}  // namespace vx
