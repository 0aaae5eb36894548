/*
 * Stores the scripted answers of each domain behind one mutex and plays them back when a manager
 * or enumerator asks. Enumerations are kept by domain and kind and handed out as copies. Both
 * sorts of wait run through the same pair of steps: one picks the next queued outcome under the
 * lock, the other hands the completion to the File Provider threads, so no completion runs inside
 * the call that started or released it. Eviction ties in with the enumerations, since it edits the
 * materialised items' script in place.
 */
#include "Platform/FileProviderScripts.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "Platform/FileProviderThreads.h"

namespace vx::platform {

void FileProviderScripts::setEnumeration(const std::string& identifier,
                                         FileProviderEnumerationKind kind,
                                         FileProviderEnumerationScript script) {
  std::lock_guard lock(mutex_);
  enumerations_.insert_or_assign({identifier, kind}, std::move(script));
}

// Returns a copy taken under the lock, so the caller can walk the items while another thread
// replaces the script or evicts from it. The items themselves are shared pointers, so the copy
// refers to the same objects.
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

// Looks up without inserting, so asking about an enumeration that had no requests gives 0 and
// leaves the map unchanged.
std::uint64_t FileProviderScripts::pageRequests(const std::string& identifier,
                                                FileProviderEnumerationKind kind) const {
  std::lock_guard lock(mutex_);
  const auto found = pageRequests_.find({identifier, kind});
  return found == pageRequests_.end() ? 0 : found->second;
}

namespace {

using Kind = FileProviderWaitKind;

}  // namespace

void FileProviderScripts::queueChangeWaitOutcomes(
    const std::string& identifier, std::vector<FileProviderChangeWaitOutcome> outcomes) {
  queueOutcomes({identifier, Kind::changesBelowItem}, std::move(outcomes));
}

void FileProviderScripts::queueStabilizationOutcomes(
    const std::string& identifier, std::vector<FileProviderChangeWaitOutcome> outcomes) {
  queueOutcomes({identifier, Kind::stabilization}, std::move(outcomes));
}

void FileProviderScripts::queueOutcomes(const WaitKey& key,
                                        std::vector<FileProviderChangeWaitOutcome> outcomes) {
  std::lock_guard lock(mutex_);
  auto& queued = changeWaits_[key].queued;
  // Appends rather than replaces: outcomes still waiting from an earlier call are used up before
  // these.
  queued.insert(queued.end(), outcomes.begin(), outcomes.end());
}

void FileProviderScripts::releaseChangeWaits(const std::string& identifier,
                                             std::optional<FileProviderError> error) {
  std::vector<Completion> released;
  {
    std::lock_guard lock(mutex_);
    // Swapping under the lock takes each held completion exactly once: a second release finds the
    // list empty, and a wait that arrives afterwards is held for the next release. Queued outcomes
    // are left alone, so a later wait still follows them.
    released.swap(changeWaits_[{identifier, Kind::changesBelowItem}].held);
  }
  for (auto& completion : released) {
    complete(std::move(completion), error ? std::make_exception_ptr(*error) : nullptr);
  }
}

// Counts waits as they start, whatever their outcome, so held ones are included and a release does
// not lower the number.
std::uint64_t FileProviderScripts::changeWaitRequests(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto found = changeWaits_.find({identifier, Kind::changesBelowItem});
  return found == changeWaits_.end() ? 0 : found->second.requests;
}

std::size_t FileProviderScripts::heldChangeWaits(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto found = changeWaits_.find({identifier, Kind::changesBelowItem});
  return found == changeWaits_.end() ? 0 : found->second.held.size();
}

void FileProviderScripts::waitForChanges(const std::string& identifier, Completion completion) {
  wait({identifier, Kind::changesBelowItem}, std::move(completion));
}

void FileProviderScripts::waitForStabilization(const std::string& identifier,
                                               Completion completion) {
  wait({identifier, Kind::stabilization}, std::move(completion));
}

// Takes one outcome per wait. With a failure and then a pending outcome queued, the first wait
// ends with the error, the second is held, and a third finds the queue empty.
void FileProviderScripts::wait(const WaitKey& key, Completion completion) {
  // The default outcome is done with no delay, which is what a wait gets when nothing is queued.
  FileProviderChangeWaitOutcome outcome;
  {
    std::lock_guard lock(mutex_);
    auto& waits = changeWaits_[key];
    ++waits.requests;
    if (!waits.queued.empty()) {
      outcome = waits.queued.front();
      waits.queued.erase(waits.queued.begin());
    }
    // Holding must happen under the same lock as taking the outcome; otherwise a release in
    // between would miss this wait. The delay of a pending outcome is not used.
    if (outcome.kind == FileProviderChangeWaitOutcome::Kind::pendingUntilReleased) {
      waits.held.push_back(std::move(completion));
      return;
    }
  }
  complete(std::move(completion),
           outcome.kind == FileProviderChangeWaitOutcome::Kind::error
               ? std::make_exception_ptr(outcome.error)
               : nullptr,
           outcome.delay);
}

void FileProviderScripts::placeItem(const std::string& identifier,
                                    const std::string& itemIdentifier,
                                    const std::filesystem::path& relativePath) {
  std::lock_guard lock(mutex_);
  // Paths are stored in normal form so that different spellings compare equal later:
  // "Docs/./old/../a.txt" is kept as "Docs/a.txt". Placing an item again moves it.
  itemPaths_[identifier].insert_or_assign(itemIdentifier, relativePath.lexically_normal());
}

std::optional<std::filesystem::path> FileProviderScripts::itemPath(
    const std::string& identifier, const std::string& itemIdentifier) const {
  std::lock_guard lock(mutex_);
  const auto domain = itemPaths_.find(identifier);
  if (domain == itemPaths_.end()) return std::nullopt;
  const auto found = domain->second.find(itemIdentifier);
  if (found == domain->second.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> FileProviderScripts::itemAt(
    const std::string& identifier, const std::filesystem::path& relativePath) const {
  std::lock_guard lock(mutex_);
  const auto domain = itemPaths_.find(identifier);
  if (domain == itemPaths_.end()) return std::nullopt;
  const auto wanted = relativePath.lexically_normal();
  // A linear search, as the map is keyed by item. If two items were placed at the same path, the
  // one whose identifier sorts first is returned.
  for (const auto& [item, path] : domain->second) {
    if (path == wanted) return item;
  }
  return std::nullopt;
}

void FileProviderScripts::refuseEviction(const std::string& identifier,
                                         std::set<std::string> itemIdentifiers) {
  std::lock_guard lock(mutex_);
  // Replaces the earlier set, so an empty set lets all of the domain's items be evicted again.
  evictions_[identifier].refused = std::move(itemIdentifiers);
}

void FileProviderScripts::evict(const std::string& identifier, const std::string& itemIdentifier) {
  std::lock_guard lock(mutex_);
  auto& evictions = evictions_[identifier];
  // Refusal is checked before anything is recorded, so a refused item appears neither in the
  // evictions nor as removed from the enumeration.
  if (evictions.refused.count(itemIdentifier) != 0) {
    throw FileProviderError(FileProviderError::noSuchItem,
                            "The item " + itemIdentifier + " cannot be evicted");
  }
  // Recorded even if the item is in no enumeration, and once per call, so evicting the same item
  // twice gives two entries.
  evictions.evicted.push_back(itemIdentifier);
  const auto script =
      enumerations_.find({identifier, FileProviderEnumerationKind::materializedItems});
  if (script == enumerations_.end()) return;
  auto& items = script->second.items;
  std::erase_if(items, [&](const auto& item) { return item->itemIdentifier() == itemIdentifier; });
}

std::vector<std::string> FileProviderScripts::evictions(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  const auto found = evictions_.find(identifier);
  return found == evictions_.end() ? std::vector<std::string>() : found->second.evicted;
}

void FileProviderScripts::complete(Completion completion, std::exception_ptr error,
                                   std::chrono::milliseconds delay) {
  // Even without a delay the completion is posted rather than called, so it cannot run before this
  // function returns control to its poster's thread of work.
  if (delay.count() <= 0) {
    boost::asio::post(fileProviderThreads(),
                      [completion = std::move(completion), error] { completion(error); });
    return;
  }
  // The handler holds the timer that runs it. Without that copy the timer would be destroyed on
  // return, which cancels the wait, and the completion would be called early because the handler
  // ignores the timer's error code.
  auto timer = std::make_shared<boost::asio::steady_timer>(fileProviderThreads(), delay);
  timer->async_wait(
      [timer, completion = std::move(completion), error](auto) { completion(error); });
}

}  // namespace vx::platform
