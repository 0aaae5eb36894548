#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FileProviderDomain.h"
#include "Platform/FileProviderDomainRemovalMode.h"
#include "Platform/FileProviderError.h"
#include "Platform/FileProviderManager.h"
#include "Platform/FileProviderScripts.h"
#include "Platform/FileProviderTestingScripts.h"

namespace vx::platform {

// The File Provider domains of the application, kept in a file of the
// container so that they outlive the process as the framework's do, and shared
// with the other processes of the same container as the framework's are. Every
// operation is bookkeeping that tests can observe; faults can be scripted.
// Thread-safe.
class FileProviderDomainManager : public std::enable_shared_from_this<FileProviderDomainManager> {
 public:
  static constexpr std::string_view registryFileName = "FileProviderDomains.json";

  // One removal that took effect.
  struct Removal {
    std::string identifier;
    FileProviderDomainRemovalMode mode;
    bool operator==(const Removal&) const = default;
  };

  // Domains are read from `registryFile` (when present) and every change is
  // written back before the operation returns.
  static std::shared_ptr<FileProviderDomainManager> open(std::filesystem::path registryFile);

  // In registration order; fails with a scripted failure when one is queued.
  std::vector<FileProviderDomain> getDomains();
  // Registers the domain, replacing one of the same identifier; fails with a
  // scripted failure when one is queued (nothing is registered).
  void addDomain(const FileProviderDomain& domain);
  // Fails with noSuchItem when no domain has the identifier, or with a
  // scripted failure when one is queued (the domain stays).
  void removeDomain(const std::string& identifier,
                    FileProviderDomainRemovalMode mode = FileProviderDomainRemovalMode::removeAll);
  void reconnectDomain(const std::string& identifier);
  void disconnectDomain(const std::string& identifier, const std::string& reason,
                        std::uint32_t options = 0);

  // The manager of a registered domain; none when it is not registered.
  std::optional<FileProviderManager> manager(const std::string& identifier);

  // Where the domain's root container appears to the user.
  std::filesystem::path userVisibleRootURL(const std::string& identifier);
  // The item and domain identifiers of a file below a domain's user-visible
  // root; FileProviderError noSuchItem outside every root or for a path no
  // item has.
  struct FileIdentifiers {
    std::string itemIdentifier;
    std::string domainIdentifier;
  };
  FileIdentifiers identifierForUserVisibleFile(const std::filesystem::path& path);
  void signalErrorResolved(const std::string& identifier, int errorCode);
  std::vector<int> resolvedErrors(const std::string& identifier) const;

  // Testing: the next domain-list requests fail with these errors, in order.
  void queueDomainListFailures(std::vector<FileProviderError> failures);
  std::uint64_t domainListRequests() const;
  // Testing: the next additions fail with these errors, in order.
  void queueAddFailures(std::vector<FileProviderError> failures);
  // Testing: the next removals fail with these errors, in order.
  void queueRemovalFailures(std::vector<FileProviderError> failures);
  // The removals that took effect, in order, with their modes.
  std::vector<Removal> removals() const;
  // Testing: the items and waits of each domain, shared with its managers.
  const std::shared_ptr<FileProviderScripts>& scripts() const { return scripts_; }
  // Testing: the operations each domain's testing mode holds back.
  const std::shared_ptr<FileProviderTestingScripts>& testingScripts() const {
    return testingScripts_;
  }

 private:
  explicit FileProviderDomainManager(std::filesystem::path registryFile);
  // The stamp of the registry file as last read or written: another process
  // that changed the file changed it too.
  struct FileStamp {
    ino_t inode;
    off_t size;
    time_t modifiedSeconds;
    long modifiedNanoseconds;
    bool operator==(const FileStamp&) const = default;
  };

  void load();
  // Reads the registry file again when it changed since it was last seen;
  // refreshShared() takes the file lock for a read first.
  void refresh();
  void refreshShared();
  // Applies `changeList` to the current list under the exclusive file lock
  // and commits the result.
  template <class Change>
  void change(Change changeList);
  // The domain of the identifier in `in`; FileProviderError noSuchItem without one.
  static FileProviderDomain& existing(std::vector<FileProviderDomain>& in,
                                      const std::string& identifier);
  std::optional<FileStamp> currentStamp() const;
  // Writes the changed list and only then makes it current, so a change that
  // cannot be stored fails without taking effect.
  void commit(std::vector<FileProviderDomain> domains);
  void persist(const std::vector<FileProviderDomain>& domains) const;
  static std::vector<FileProviderDomain>::iterator find(std::vector<FileProviderDomain>& in,
                                                        const std::string& identifier);
  std::vector<FileProviderDomain>::iterator find(const std::string& identifier);

  const std::filesystem::path registryFile_;
  mutable std::mutex mutex_;
  std::vector<FileProviderDomain> domains_;
  std::optional<FileStamp> seen_;
  std::map<std::string, std::vector<int>> resolvedErrors_;
  std::deque<FileProviderError> failures_;
  std::uint64_t domainListRequests_ = 0;
  std::deque<FileProviderError> removalFailures_;
  std::deque<FileProviderError> addFailures_;
  std::vector<Removal> removals_;
  const std::shared_ptr<FileProviderScripts> scripts_ = std::make_shared<FileProviderScripts>();
  const std::shared_ptr<FileProviderTestingScripts> testingScripts_ =
      std::make_shared<FileProviderTestingScripts>();
};

}  // namespace vx::platform
