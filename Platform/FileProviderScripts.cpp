#include "Platform/FileProviderScripts.h"

#include <boost/asio/post.hpp>

#include "Platform/FileProviderThreads.h"

namespace vx::platform {

void FileProviderScripts::setEnumeration(const std::string& identifier,
                                         FileProviderEnumerationKind kind,
                                         FileProviderEnumerationScript script) {
  std::lock_guard lock(mutex_);
  enumerations_.insert_or_assign({identifier, kind}, std::move(script));
}

FileProviderEnumerationScript FileProviderScripts::enumeration(
    const std::string& identifier, FileProviderEnumerationKind kind) const {
  std::lock_guard lock(mutex_);
  const auto found = enumerations_.find({identifier, kind});
  return found == enumerations_.end() ? FileProviderEnumerationScript() : found->second;
}

void FileProviderScripts::countPageRequest(const std::string& identifier,
                                           FileProviderEnumerationKind kind) {
  std::lock_guard lock(mutex_);
  ++pageRequests_[{identifier, kind}];
}

std::uint64_t FileProviderScripts::pageRequests(const std::string& identifier,
                                                FileProviderEnumerationKind kind) const {
  std::lock_guard lock(mutex_);
  const auto found = pageRequests_.find({identifier, kind});
  return found == pageRequests_.end() ? 0 : found->second;
}

void FileProviderScripts::queueChangeWaitOutcomes(
    const std::string& identifier, std::vector<FileProviderChangeWaitOutcome> outcomes) {
  std::lock_guard lock(mutex_);
  auto& queued = changeWaits_[identifier].queued;
  queued.insert(queued.end(), outcomes.begin(), outcomes.end());
}

void FileProviderScripts::releaseChangeWaits(const std::string& identifier,
                                             std::optional<FileProviderError> error) {
  std::vector<Completion> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(changeWaits_[identifier].held);
  }
  for (auto& completion : released) {
    complete(std::move(completion), error ? std::make_exception_ptr(*error) : nullptr);
  }
}

std::uint64_t FileProviderScripts::changeWaitRequests(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto found = changeWaits_.find(identifier);
  return found == changeWaits_.end() ? 0 : found->second.requests;
}

std::size_t FileProviderScripts::heldChangeWaits(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto found = changeWaits_.find(identifier);
  return found == changeWaits_.end() ? 0 : found->second.held.size();
}

void FileProviderScripts::waitForChanges(const std::string& identifier, Completion completion) {
  FileProviderChangeWaitOutcome outcome;
  {
    std::lock_guard lock(mutex_);
    auto& waits = changeWaits_[identifier];
    ++waits.requests;
    if (!waits.queued.empty()) {
      outcome = waits.queued.front();
      waits.queued.erase(waits.queued.begin());
    }
    if (outcome.kind == FileProviderChangeWaitOutcome::Kind::pendingUntilReleased) {
      waits.held.push_back(std::move(completion));
      return;
    }
  }
  complete(std::move(completion), outcome.kind == FileProviderChangeWaitOutcome::Kind::error
                                      ? std::make_exception_ptr(outcome.error)
                                      : nullptr);
}

void FileProviderScripts::complete(Completion completion, std::exception_ptr error) {
  boost::asio::post(fileProviderThreads(),
                    [completion = std::move(completion), error] { completion(error); });
}

}  // namespace vx::platform
