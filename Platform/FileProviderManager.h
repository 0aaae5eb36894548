#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/FileProviderTestingOperation.h"
#include "Platform/FileProviderTestingScripts.h"

namespace vx::platform {

class FileProviderDomainManager;
class FileProviderEnumerator;

// The manager of one File Provider domain.
class FileProviderManager {
 public:
  FileProviderManager(std::shared_ptr<FileProviderDomainManager> registry, std::string identifier)
      : registry_(std::move(registry)), identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }

  // The user-visible folder of the domain's root container; fails with
  // FileProviderError noSuchItem when the domain is not registered.
  std::filesystem::path userVisibleRootURL() const;
  // Lets the framework retry the items held back by the error of that code.
  void signalErrorResolved(int errorCode) const;

  // The items with changes still to be synchronised, and the items whose
  // content is on the machine.
  std::shared_ptr<FileProviderEnumerator> enumeratorForPendingItems() const;
  std::shared_ptr<FileProviderEnumerator> enumeratorForMaterializedItems() const;
  // Calls `completion` once, on a File Provider thread, when the changes below
  // the item have been synchronised, or with the error that ended the wait.
  void waitForChangesOnItemsBelowItem(const std::string& itemIdentifier,
                                      std::function<void(std::exception_ptr)> completion) const;
  // The same for the domain's stabilisation.
  void waitForStabilization(std::function<void(std::exception_ptr)> completion) const;

  // Drops the item's local content; fails with the framework's error.
  void evictItem(const std::string& itemIdentifier) const;
  // Where the item appears to the user; FileProviderError noSuchItem when the
  // domain has no such item.
  std::filesystem::path userVisibleURLForItem(const std::string& itemIdentifier) const;

  // The testing mode's held-back operations of the domain, and running some of
  // them: the failed ones with their errors, or the error of the whole call
  // thrown. Both block their thread as the framework's calls do.
  std::vector<FileProviderTestingOperation> listAvailableTestingOperations() const;
  FileProviderTestingScripts::Failures runTestingOperations(
      const std::vector<FileProviderTestingOperation>& operations) const;

 private:
  std::shared_ptr<FileProviderDomainManager> registry_;
  std::string identifier_;
};

}  // namespace vx::platform
