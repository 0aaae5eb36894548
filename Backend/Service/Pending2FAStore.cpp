#include "Backend/Service/Pending2FAStore.h"

namespace vx {

Pending2FAStore& Pending2FAStore::shared() {
  static auto* store = new Pending2FAStore();
  return *store;
}

std::optional<std::string> Pending2FAStore::token(const std::string& domainId) const {
  std::lock_guard lock(mutex_);
  auto found = byDomainId_.find(domainId);
  if (found == byDomainId_.end()) {
    return std::nullopt;
  }
  return found->second;
}

void Pending2FAStore::setToken(const std::string& token, const std::string& domainId) {
  std::lock_guard lock(mutex_);
  if (token.empty()) {
    byDomainId_.erase(domainId);
  } else {
    byDomainId_[domainId] = token;
  }
}

void Pending2FAStore::removeToken(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  byDomainId_.erase(domainId);
}

}  // namespace vx
