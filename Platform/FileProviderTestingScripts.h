#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/FileProviderError.h"
#include "Platform/FileProviderTestingOperation.h"

namespace vx::platform {

// How the testing-mode run of one operation ends.
struct FileProviderTestingRunOutcome {
  enum class Kind { succeeds, fails, failsWholeCall };
  Kind kind = Kind::succeeds;
  // The operation's own error, or the error of the whole call.
  std::exception_ptr error;

  static FileProviderTestingRunOutcome succeeds() { return {}; }
  static FileProviderTestingRunOutcome fails(std::exception_ptr error) {
    return {Kind::fails, std::move(error)};
  }
  static FileProviderTestingRunOutcome failsWholeCall(std::exception_ptr error) {
    return {Kind::failsWholeCall, std::move(error)};
  }
};

// The operations each domain's File Provider holds back in its testing mode,
// as tests script them, and what running them does. A run that succeeds takes
// the operation out of the listing; a failed one stays. Thread-safe.
class FileProviderTestingScripts {
 public:
  // The failed operations of one run with their errors, in the framework's order.
  using Failures = std::vector<std::pair<FileProviderTestingOperation, std::exception_ptr>>;

  void setOperations(const std::string& identifier,
                     std::vector<FileProviderTestingOperation> operations);
  // Every listing fails with `error` until it is cleared.
  void failListing(const std::string& identifier, std::optional<FileProviderError> error);
  void setRunOutcome(const std::string& identifier, const FileProviderTestingOperation& operation,
                     FileProviderTestingRunOutcome outcome);
  // Runs wait (blocking their thread, as the framework's call does) until released.
  void holdRuns(const std::string& identifier);
  void releaseRuns(const std::string& identifier);

  std::uint64_t listRequests(const std::string& identifier) const;
  std::size_t heldRuns(const std::string& identifier) const;
  // The operations run, one entry per run of each.
  std::vector<FileProviderTestingOperation> runs(const std::string& identifier) const;

  // The framework's side, called by the domain's manager.
  std::vector<FileProviderTestingOperation> list(const std::string& identifier);
  Failures run(const std::string& identifier,
               const std::vector<FileProviderTestingOperation>& operations);

 private:
  struct Domain {
    std::vector<FileProviderTestingOperation> operations;
    std::optional<FileProviderError> listingFailure;
    std::map<FileProviderTestingOperation, FileProviderTestingRunOutcome> outcomes;
    bool held = false;
    std::size_t waiting = 0;
    std::uint64_t listRequests = 0;
    std::vector<FileProviderTestingOperation> runs;
  };

  Domain* find(const std::string& identifier);
  const Domain* find(const std::string& identifier) const;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, Domain> domains_;
};

}  // namespace vx::platform
