#include "Backend/Service/FileProviderRegistry.h"

#include <mutex>

#include "Backend/Service/SettingsError.h"
#include "Common/Utilities/Constants.h"

namespace vx {

namespace {

std::mutex& registryLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::shared_ptr<platform::FileProviderDomainManager>& registry() {
  static auto* manager = new std::shared_ptr<platform::FileProviderDomainManager>();
  return *manager;
}

}  // namespace

std::shared_ptr<platform::FileProviderDomainManager> fileProviderDomainManager() {
  std::lock_guard lock(registryLock());
  if (!registry()) {
    const auto container = Constants::appGroupContainerURL();
    if (!container) {
      throw SettingsError("No AppDir");
    }
    registry() = platform::FileProviderDomainManager::open(
        *container / platform::FileProviderDomainManager::registryFileName);
  }
  return registry();
}

void setFileProviderDomainManager(std::shared_ptr<platform::FileProviderDomainManager> manager) {
  std::lock_guard lock(registryLock());
  registry() = std::move(manager);
}

}  // namespace vx
