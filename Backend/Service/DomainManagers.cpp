#include "Backend/Service/DomainManagers.h"

#include "Backend/Service/FileProviderRegistry.h"
#include "Common/Server/Errors/CustomError.h"

namespace vx {

DomainManagers& DomainManagers::shared() {
  static auto* managers = new DomainManagers();
  return *managers;
}

platform::FileProviderManager DomainManagers::getManager(const Domain& domain) {
  std::lock_guard lock(mutex_);
  if (auto found = managers_.find(domain.id()); found != managers_.end()) return found->second;
  auto manager = fileProviderDomainManager()->manager(domain.name());
  if (!manager) throw CustomError("Could not get manager for domain " + domain.name());
  managers_.emplace(domain.id(), *manager);
  return *manager;
}

void DomainManagers::removeManager(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  managers_.erase(domainId);
}

}  // namespace vx
