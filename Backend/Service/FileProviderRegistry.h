#pragma once

#include <memory>

#include "Platform/FileProviderDomainManager.h"

namespace vx {

// The application's File Provider domains, kept in the application-group
// container; opened on first use ("No AppDir" without a container).
std::shared_ptr<platform::FileProviderDomainManager> fileProviderDomainManager();
// Replaces the registry in use (tests, and a restart on another container).
void setFileProviderDomainManager(std::shared_ptr<platform::FileProviderDomainManager> manager);

}  // namespace vx
