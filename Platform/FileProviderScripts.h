#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/FileProviderError.h"
#include "Platform/FileProviderItem.h"

namespace vx::platform {

// The two item enumerations a domain's manager offers.
enum class FileProviderEnumerationKind { pendingItems, materializedItems };

// What one of a domain's enumerators hands out, page by page.
struct FileProviderEnumerationScript {
  FileProviderItems items;
  // Items per page (at least one).
  std::size_t pageSize = 100;
  // The page (0 is the first) that finishes with `failure` instead of its items.
  std::optional<std::size_t> failingPage;
  FileProviderError failure{FileProviderError::serverUnreachable, "The enumeration failed"};
};

// The two waits a domain's manager offers.
enum class FileProviderWaitKind { changesBelowItem, stabilization };

// How one wait for the changes below an item, or for the domain's
// stabilisation, ends.
struct FileProviderChangeWaitOutcome {
  enum class Kind { done, error, pendingUntilReleased };
  Kind kind = Kind::done;
  FileProviderError error{FileProviderError::serverUnreachable, "The wait failed"};
  // How long a done or failed wait takes before it ends.
  std::chrono::milliseconds delay{0};

  static FileProviderChangeWaitOutcome done() { return {}; }
  static FileProviderChangeWaitOutcome failed(FileProviderError error) {
    return {Kind::error, std::move(error)};
  }
  static FileProviderChangeWaitOutcome pendingUntilReleased() {
    return {Kind::pendingUntilReleased, {FileProviderError::serverUnreachable, ""}};
  }
  FileProviderChangeWaitOutcome after(std::chrono::milliseconds wait) const {
    auto delayed = *this;
    delayed.delay = wait;
    return delayed;
  }
};

// The File Provider's side of each domain as tests script it: the items its
// enumerators hand out and how its waits for changes end. Shared by the
// registry and the managers and enumerators it makes. Thread-safe.
class FileProviderScripts {
 public:
  void setEnumeration(const std::string& identifier, FileProviderEnumerationKind kind,
                      FileProviderEnumerationScript script);
  // The script of the enumeration; no items when none was set.
  FileProviderEnumerationScript enumeration(const std::string& identifier,
                                            FileProviderEnumerationKind kind) const;
  // Counts the page requests of the enumeration.
  void countPageRequest(const std::string& identifier, FileProviderEnumerationKind kind);
  std::uint64_t pageRequests(const std::string& identifier, FileProviderEnumerationKind kind) const;

  // The next waits end in these ways, in order; once they are used up a wait
  // ends at once without error.
  void queueChangeWaitOutcomes(const std::string& identifier,
                               std::vector<FileProviderChangeWaitOutcome> outcomes);
  void queueStabilizationOutcomes(const std::string& identifier,
                                  std::vector<FileProviderChangeWaitOutcome> outcomes);
  // Ends every wait held as pending, without error or with `error`.
  void releaseChangeWaits(const std::string& identifier,
                          std::optional<FileProviderError> error = std::nullopt);
  std::uint64_t changeWaitRequests(const std::string& identifier) const;
  std::size_t heldChangeWaits(const std::string& identifier) const;
  // Calls `completion` once, on a File Provider thread, as the next outcome says.
  void waitForChanges(const std::string& identifier,
                      std::function<void(std::exception_ptr)> completion);
  void waitForStabilization(const std::string& identifier,
                            std::function<void(std::exception_ptr)> completion);

  // Where an item appears below the domain's user-visible root.
  void placeItem(const std::string& identifier, const std::string& itemIdentifier,
                 const std::filesystem::path& relativePath);
  std::optional<std::filesystem::path> itemPath(const std::string& identifier,
                                                const std::string& itemIdentifier) const;
  std::optional<std::string> itemAt(const std::string& identifier,
                                    const std::filesystem::path& relativePath) const;

  // Eviction takes the item out of the materialised items; the refusing ones
  // fail and stay.
  void refuseEviction(const std::string& identifier, std::set<std::string> itemIdentifiers);
  void evict(const std::string& identifier, const std::string& itemIdentifier);
  std::vector<std::string> evictions(const std::string& identifier) const;

 private:
  using Completion = std::function<void(std::exception_ptr)>;
  struct ChangeWaits {
    std::vector<FileProviderChangeWaitOutcome> queued;
    std::vector<Completion> held;
    std::uint64_t requests = 0;
  };
  using EnumerationKey = std::pair<std::string, FileProviderEnumerationKind>;
  using WaitKey = std::pair<std::string, FileProviderWaitKind>;
  struct Evictions {
    std::set<std::string> refused;
    std::vector<std::string> evicted;
  };

  void queueOutcomes(const WaitKey& key, std::vector<FileProviderChangeWaitOutcome> outcomes);
  void wait(const WaitKey& key, Completion completion);
  static void complete(Completion completion, std::exception_ptr error,
                       std::chrono::milliseconds delay = {});

  mutable std::mutex mutex_;
  std::map<EnumerationKey, FileProviderEnumerationScript> enumerations_;
  std::map<EnumerationKey, std::uint64_t> pageRequests_;
  std::map<WaitKey, ChangeWaits> changeWaits_;
  std::map<std::string, std::map<std::string, std::filesystem::path>> itemPaths_;
  std::map<std::string, Evictions> evictions_;
};

}  // namespace vx::platform
