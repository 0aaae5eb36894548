/*
 * Gives each waiting operation a stable id through two maps that mirror each other, id to
 * operation and operation to id, both changed under the one mutex.
 */
#include "Backend/Service/TestingOperationHolder.h"

namespace vx {

TestingOperationHolder& TestingOperationHolder::shared() {
  static auto* holder = new TestingOperationHolder();
  return *holder;
}

std::int64_t TestingOperationHolder::registerOperation(
    const platform::FileProviderTestingOperation& operation) {
  std::lock_guard lock(mutex_);
  if (const auto found = inProgress_.find(operation); found != inProgress_.end()) {
    return found->second;
  }
  const auto id = currId_++;
  idMap_.emplace(id, OperationInfo{operation});
  inProgress_.emplace(operation, id);
  return id;
}

std::optional<TestingOperationHolder::OperationInfo> TestingOperationHolder::take(std::int64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = idMap_.find(id);
  if (found == idMap_.end()) return std::nullopt;
  auto info = std::move(found->second);
  idMap_.erase(found);
  // Uses info.op because the erase has invalidated found. If this entry stayed, registering the
  // operation again would return an id that take no longer finds.
  inProgress_.erase(info.op);
  return info;
}

}  // namespace vx
