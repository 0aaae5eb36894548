/*
 * Keeps each domain's held-back operations and plays out listing and running them. Tests set
 * operations, outcomes and holds; the manager's side then lists the operations and runs a
 * selection, which removes the successful ones from the next listing. All of it shares one mutex,
 * and one condition variable lets held runs sleep until their domain is released.
 */
#include "Platform/FileProviderTestingScripts.h"

#include <algorithm>

namespace vx::platform {

// Expects the mutex to be held by the caller, and the pointer is to be used only while it is.
FileProviderTestingScripts::Domain* FileProviderTestingScripts::find(
    const std::string& identifier) {
  const auto found = domains_.find(identifier);
  return found == domains_.end() ? nullptr : &found->second;
}

const FileProviderTestingScripts::Domain* FileProviderTestingScripts::find(
    const std::string& identifier) const {
  const auto found = domains_.find(identifier);
  return found == domains_.end() ? nullptr : &found->second;
}

void FileProviderTestingScripts::setOperations(
    const std::string& identifier, std::vector<FileProviderTestingOperation> operations) {
  std::lock_guard lock(mutex_);
  // Replaces the listing only; scripted outcomes, the hold and the record of past runs stay as
  // they were.
  domains_[identifier].operations = std::move(operations);
}

void FileProviderTestingScripts::failListing(const std::string& identifier,
                                             std::optional<FileProviderError> error) {
  std::lock_guard lock(mutex_);
  domains_[identifier].listingFailure = std::move(error);
}

void FileProviderTestingScripts::setRunOutcome(const std::string& identifier,
                                               const FileProviderTestingOperation& operation,
                                               FileProviderTestingRunOutcome outcome) {
  std::lock_guard lock(mutex_);
  // The whole operation is the key, so an operation that differs only in changedFields does not
  // match and gets the default outcome, success.
  domains_[identifier].outcomes.insert_or_assign(operation, std::move(outcome));
}

void FileProviderTestingScripts::holdRuns(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  domains_[identifier].held = true;
}

void FileProviderTestingScripts::releaseRuns(const std::string& identifier) {
  {
    std::lock_guard lock(mutex_);
    domains_[identifier].held = false;
  }
  // Wakes the waiters of all domains, since they share the condition variable; those whose own
  // domain is still held go back to sleep.
  released_.notify_all();
}

std::uint64_t FileProviderTestingScripts::listRequests(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto* domain = find(identifier);
  return domain ? domain->listRequests : 0;
}

std::size_t FileProviderTestingScripts::heldRuns(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto* domain = find(identifier);
  return domain ? domain->waiting : 0;
}

std::vector<FileProviderTestingOperation> FileProviderTestingScripts::runs(
    const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto* domain = find(identifier);
  return domain ? domain->runs : std::vector<FileProviderTestingOperation>();
}

std::vector<FileProviderTestingOperation> FileProviderTestingScripts::list(
    const std::string& identifier) {
  std::lock_guard lock(mutex_);
  auto& domain = domains_[identifier];
  // Counted before the failure is thrown, so failed listings are included.
  ++domain.listRequests;
  if (domain.listingFailure) throw *domain.listingFailure;
  return domain.operations;
}

FileProviderTestingScripts::Failures FileProviderTestingScripts::run(
    const std::string& identifier, const std::vector<FileProviderTestingOperation>& operations) {
  std::unique_lock lock(mutex_);
  auto& domain = domains_[identifier];
  ++domain.waiting;
  // Waiting gives up the mutex, so other calls, including the release, can proceed. The reference
  // to the domain stays valid meanwhile because map entries do not move when others are inserted.
  released_.wait(lock, [&domain] { return !domain.held; });
  --domain.waiting;
  Failures failures;
  for (const auto& operation : operations) {
    domain.runs.push_back(operation);
    const auto found = domain.outcomes.find(operation);
    const auto outcome =
        found == domain.outcomes.end() ? FileProviderTestingRunOutcome() : found->second;
    switch (outcome.kind) {
      case FileProviderTestingRunOutcome::Kind::failsWholeCall:
        // Ends the call at this operation: later ones are not run, failures gathered so far are
        // lost, and earlier successes stay removed. With A succeeding, B failing the call and C
        // after it, the record shows A and B.
        std::rethrow_exception(outcome.error);
      case FileProviderTestingRunOutcome::Kind::fails:
        failures.emplace_back(operation, outcome.error);
        break;
      case FileProviderTestingRunOutcome::Kind::succeeds:
        // Removes every equal entry, and does nothing if the operation is no longer listed.
        std::erase(domain.operations, operation);
        break;
    }
  }
  return failures;
}

}  // namespace vx::platform
