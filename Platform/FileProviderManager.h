#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace vx::platform {

class FileProviderDomainManager;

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

 private:
  std::shared_ptr<FileProviderDomainManager> registry_;
  std::string identifier_;
};

}  // namespace vx::platform
