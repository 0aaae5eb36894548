#include "Platform/FileProviderDomainManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"

namespace vx::platform {

namespace {

FileProviderError noSuchDomain(const std::string& identifier) {
  return FileProviderError(FileProviderError::noSuchItem,
                           "No File Provider domain with identifier " + identifier);
}

// Keeps a path component out of the identifier's own characters.
std::string folderName(const std::string& identifier) {
  std::string name;
  for (const char c : identifier) {
    name += (c == '/' || c == '\0') ? '_' : c;
  }
  return name == "." || name == ".." || name.empty() ? "_" + name : name;
}

// A field of the wrong type (an edit by hand, another build) reads as absent:
// a registry that could not be opened would fail every domain operation, and
// no change could ever rewrite it.
std::string stringField(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool boolField(const nlohmann::json& entry, const char* key, bool fallback) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

std::uint32_t bitsField(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_number_unsigned() ||
      found->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  return static_cast<std::uint32_t>(found->get<std::uint64_t>());
}

// The registry's bytes; none when there is no file. Something else in its
// place fails naming the file: opened as a stream, a folder would fail with
// the library's words only, and a named pipe would wait for a writer.
std::optional<std::string> readRegistryBytes(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Opening " + file.string());
  FileDescriptor owner(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "Reading " + file.string() + ": not a regular file");
  }
  return fileContents(fd, file);
}

std::vector<FileProviderDomain> readRegistry(const std::filesystem::path& file) {
  std::vector<FileProviderDomain> domains;
  const auto bytes = readRegistryBytes(file);
  if (!bytes) {
    return domains;
  }
  const auto json = nlohmann::json::parse(*bytes, nullptr, false);
  if (!json.is_array()) {
    // A registry that is no JSON list reads as empty; it is rewritten at the next change.
    return domains;
  }
  for (const auto& entry : json) {
    if (!entry.is_object() || !entry.contains("identifier") || !entry["identifier"].is_string()) {
      continue;
    }
    FileProviderDomain domain;
    domain.identifier = entry["identifier"].get<std::string>();
    domain.displayName = stringField(entry, "displayName");
    domain.connected = boolField(entry, "connected", true);
    domain.disconnectReason = stringField(entry, "disconnectReason");
    domain.testingModes = bitsField(entry, "testingModes");
    domain.disconnectOptions = bitsField(entry, "disconnectOptions");
    domains.push_back(std::move(domain));
  }
  return domains;
}

// Test-mode backends share one container and so one registry file, as the
// framework's domain list is shared by every process of the application: each
// process reads and changes the file under this lock, shared for a read and
// exclusive for a change. Without the lock file (no folder) the file cannot be
// there either, and the operation goes on without it.
class RegistryFileLock {
 public:
  RegistryFileLock(const std::filesystem::path& registryFile, bool exclusive) {
    auto lockFile = registryFile;
    lockFile += ".lock";
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      return;
    }
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  ~RegistryFileLock() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  RegistryFileLock(const RegistryFileLock&) = delete;
  RegistryFileLock& operator=(const RegistryFileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::shared_ptr<FileProviderDomainManager> FileProviderDomainManager::open(
    std::filesystem::path registryFile) {
  std::shared_ptr<FileProviderDomainManager> manager(
      new FileProviderDomainManager(std::move(registryFile)));
  manager->load();
  return manager;
}

FileProviderDomainManager::FileProviderDomainManager(std::filesystem::path registryFile)
    : registryFile_(std::move(registryFile)) {}

void FileProviderDomainManager::load() {
  refreshShared();
}

void FileProviderDomainManager::refreshShared() {
  // Every change replaces the file whole (a new file renamed over it), so a
  // file whose stamp is the one last read holds what was read: no lock needed.
  if (currentStamp() == seen_) {
    return;
  }
  RegistryFileLock fileLock(registryFile_, false);
  refresh();
}

std::optional<FileProviderDomainManager::FileStamp> FileProviderDomainManager::currentStamp()
    const {
  struct stat info {};
  if (::stat(registryFile_.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileStamp{info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

void FileProviderDomainManager::refresh() {
  const auto stamp = currentStamp();
  if (stamp == seen_) {
    return;
  }
  domains_ = stamp ? readRegistry(registryFile_) : std::vector<FileProviderDomain>();
  seen_ = stamp;
}

void FileProviderDomainManager::commit(std::vector<FileProviderDomain> domains) {
  persist(domains);
  domains_ = std::move(domains);
  seen_ = currentStamp();
}

void FileProviderDomainManager::persist(const std::vector<FileProviderDomain>& domains) const {
  nlohmann::json json = nlohmann::json::array();
  for (const auto& domain : domains) {
    json.push_back({{"identifier", domain.identifier},
                    {"displayName", domain.displayName},
                    {"connected", domain.connected},
                    {"disconnectReason", domain.disconnectReason},
                    {"testingModes", domain.testingModes},
                    {"disconnectOptions", domain.disconnectOptions}});
  }
  const std::string text = json.dump(2);
  auto partial = registryFile_;
  partial += ".new";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(), "Cannot write " + partial.string());
  }
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool synced = written && ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::rename(partial.c_str(), registryFile_.c_str()) != 0) {
    const int error = errno;
    ::unlink(partial.c_str());
    throw std::system_error(error, std::generic_category(),
                            "Cannot write " + registryFile_.string());
  }
}

std::vector<FileProviderDomain>::iterator FileProviderDomainManager::find(
    std::vector<FileProviderDomain>& in, const std::string& identifier) {
  return std::find_if(in.begin(), in.end(),
                      [&](const FileProviderDomain& d) { return d.identifier == identifier; });
}

std::vector<FileProviderDomain>::iterator FileProviderDomainManager::find(
    const std::string& identifier) {
  return find(domains_, identifier);
}

std::vector<FileProviderDomain> FileProviderDomainManager::getDomains() {
  std::lock_guard lock(mutex_);
  ++domainListRequests_;
  if (!failures_.empty()) {
    const FileProviderError failure = failures_.front();
    failures_.pop_front();
    throw failure;
  }
  refreshShared();
  return domains_;
}

template <class Change>
void FileProviderDomainManager::change(Change changeList) {
  RegistryFileLock fileLock(registryFile_, true);
  refresh();
  auto next = domains_;
  changeList(next);
  commit(std::move(next));
}

FileProviderDomain& FileProviderDomainManager::existing(std::vector<FileProviderDomain>& in,
                                                        const std::string& identifier) {
  const auto found = find(in, identifier);
  if (found == in.end()) {
    throw noSuchDomain(identifier);
  }
  return *found;
}

void FileProviderDomainManager::addDomain(const FileProviderDomain& domain) {
  std::lock_guard lock(mutex_);
  if (!addFailures_.empty()) {
    const FileProviderError failure = addFailures_.front();
    addFailures_.pop_front();
    throw failure;
  }
  change([&](std::vector<FileProviderDomain>& next) {
    if (auto found = find(next, domain.identifier); found != next.end()) {
      *found = domain;
    } else {
      next.push_back(domain);
    }
  });
}

void FileProviderDomainManager::removeDomain(const std::string& identifier,
                                             FileProviderDomainRemovalMode mode) {
  std::lock_guard lock(mutex_);
  if (!removalFailures_.empty()) {
    const FileProviderError failure = removalFailures_.front();
    removalFailures_.pop_front();
    throw failure;
  }
  change([&](std::vector<FileProviderDomain>& next) {
    existing(next, identifier);
    next.erase(find(next, identifier));
  });
  resolvedErrors_.erase(identifier);
  removals_.push_back({identifier, mode});
}

void FileProviderDomainManager::reconnectDomain(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  change([&](std::vector<FileProviderDomain>& next) {
    auto& domain = existing(next, identifier);
    domain.connected = true;
    domain.disconnectReason.clear();
  });
}

void FileProviderDomainManager::disconnectDomain(const std::string& identifier,
                                                 const std::string& reason, std::uint32_t options) {
  std::lock_guard lock(mutex_);
  change([&](std::vector<FileProviderDomain>& next) {
    auto& domain = existing(next, identifier);
    domain.connected = false;
    domain.disconnectReason = reason;
    domain.disconnectOptions = options;
  });
}

std::optional<FileProviderManager> FileProviderDomainManager::manager(
    const std::string& identifier) {
  std::lock_guard lock(mutex_);
  refreshShared();
  if (find(identifier) == domains_.end()) {
    return std::nullopt;
  }
  return FileProviderManager(shared_from_this(), identifier);
}

std::filesystem::path FileProviderDomainManager::userVisibleRootURL(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  refreshShared();
  if (find(identifier) == domains_.end()) {
    throw noSuchDomain(identifier);
  }
  return registryFile_.parent_path() / "CloudStorage" / folderName(identifier);
}

FileProviderDomainManager::FileIdentifiers FileProviderDomainManager::identifierForUserVisibleFile(
    const std::filesystem::path& path) {
  const auto wanted = path.lexically_normal();
  std::vector<std::string> identifiers;
  {
    std::lock_guard lock(mutex_);
    refreshShared();
    for (const auto& domain : domains_) identifiers.push_back(domain.identifier);
  }
  for (const auto& identifier : identifiers) {
    const auto root =
        (registryFile_.parent_path() / "CloudStorage" / folderName(identifier)).lexically_normal();
    const auto relative = wanted.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") continue;
    if (auto item = scripts_->itemAt(identifier, relative)) return {*item, identifier};
    break;
  }
  throw FileProviderError(FileProviderError::noSuchItem,
                          "No File Provider item is at " + path.string());
}

void FileProviderDomainManager::signalErrorResolved(const std::string& identifier, int errorCode) {
  std::lock_guard lock(mutex_);
  refreshShared();
  if (find(identifier) == domains_.end()) {
    throw noSuchDomain(identifier);
  }
  resolvedErrors_[identifier].push_back(errorCode);
}

std::vector<int> FileProviderDomainManager::resolvedErrors(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto found = resolvedErrors_.find(identifier);
  return found == resolvedErrors_.end() ? std::vector<int>() : found->second;
}

void FileProviderDomainManager::queueDomainListFailures(std::vector<FileProviderError> failures) {
  std::lock_guard lock(mutex_);
  failures_.insert(failures_.end(), failures.begin(), failures.end());
}

std::uint64_t FileProviderDomainManager::domainListRequests() const {
  std::lock_guard lock(mutex_);
  return domainListRequests_;
}

void FileProviderDomainManager::queueAddFailures(std::vector<FileProviderError> failures) {
  std::lock_guard lock(mutex_);
  addFailures_.insert(addFailures_.end(), failures.begin(), failures.end());
}

void FileProviderDomainManager::queueRemovalFailures(std::vector<FileProviderError> failures) {
  std::lock_guard lock(mutex_);
  removalFailures_.insert(removalFailures_.end(), failures.begin(), failures.end());
}

std::vector<FileProviderDomainManager::Removal> FileProviderDomainManager::removals() const {
  std::lock_guard lock(mutex_);
  return removals_;
}

}  // namespace vx::platform
