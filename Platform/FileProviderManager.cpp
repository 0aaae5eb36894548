#include "Platform/FileProviderManager.h"

#include "Platform/FileProviderDomainManager.h"

namespace vx::platform {

std::filesystem::path FileProviderManager::userVisibleRootURL() const {
  return registry_->userVisibleRootURL(identifier_);
}

void FileProviderManager::signalErrorResolved(int errorCode) const {
  registry_->signalErrorResolved(identifier_, errorCode);
}

}  // namespace vx::platform
