/*
 * Carries out each call on one domain by passing the domain's identifier on to the registry or to
 * the script objects the registry hands out. The manager keeps no state of its own beyond that
 * identifier and the shared registry, so whatever a call changes or reads lives in the registry's
 * objects. Enumerations, waits, evictions and item paths go through the general scripts, held-back
 * operations through the testing scripts.
 */
#include "Platform/FileProviderManager.h"

#include "Platform/FileProviderDomainManager.h"
#include "Platform/FileProviderEnumerator.h"
#include "Platform/FileProviderError.h"

namespace vx::platform {

std::filesystem::path FileProviderManager::userVisibleRootURL() const {
  return registry_->userVisibleRootURL(identifier_);
}

void FileProviderManager::signalErrorResolved(int errorCode) const {
  registry_->signalErrorResolved(identifier_, errorCode);
}

// Each call makes a new enumerator, which shares ownership of the scripts and so does not need
// this manager to stay alive.
std::shared_ptr<FileProviderEnumerator> FileProviderManager::enumeratorForPendingItems() const {
  return std::make_shared<FileProviderEnumerator>(registry_->scripts(), identifier_,
                                                  FileProviderEnumerationKind::pendingItems);
}

std::shared_ptr<FileProviderEnumerator> FileProviderManager::enumeratorForMaterializedItems()
    const {
  return std::make_shared<FileProviderEnumerator>(registry_->scripts(), identifier_,
                                                  FileProviderEnumerationKind::materializedItems);
}

void FileProviderManager::waitForChangesOnItemsBelowItem(
    const std::string&, std::function<void(std::exception_ptr)> completion) const {
  // The scripted outcomes stand for the whole domain, whatever item is named.
  registry_->scripts()->waitForChanges(identifier_, std::move(completion));
}

void FileProviderManager::waitForStabilization(
    std::function<void(std::exception_ptr)> completion) const {
  registry_->scripts()->waitForStabilization(identifier_, std::move(completion));
}

void FileProviderManager::evictItem(const std::string& itemIdentifier) const {
  registry_->scripts()->evict(identifier_, itemIdentifier);
}

std::filesystem::path FileProviderManager::userVisibleURLForItem(
    const std::string& itemIdentifier) const {
  // The item is looked up before the root, so an unknown item fails here without the registry
  // being asked for the root folder.
  const auto relative = registry_->scripts()->itemPath(identifier_, itemIdentifier);
  if (!relative) {
    throw FileProviderError(FileProviderError::noSuchItem,
                            "The item " + itemIdentifier + " does not exist");
  }
  // The stored path must be relative for the join to stay below the root: root "/Drive" and
  // "Docs/a.txt" give "/Drive/Docs/a.txt", while an absolute right-hand side would replace the
  // root.
  return userVisibleRootURL() / *relative;
}

std::vector<FileProviderTestingOperation> FileProviderManager::listAvailableTestingOperations()
    const {
  return registry_->testingScripts()->list(identifier_);
}

FileProviderTestingScripts::Failures FileProviderManager::runTestingOperations(
    const std::vector<FileProviderTestingOperation>& operations) const {
  return registry_->testingScripts()->run(identifier_, operations);
}

}  // namespace vx::platform
