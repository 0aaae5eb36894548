#include "Common/Utilities/StringKeyLimitedTaskQueue.h"

namespace vx {

StringKeyLimitedTaskQueue::StringKeyLimitedTaskQueue(std::int64_t queueLimit)
    : queueLimit_(queueLimit) {}

std::shared_ptr<LimitedTaskQueue> StringKeyLimitedTaskQueue::queue(const std::string& key) {
  std::lock_guard guard(lock_);
  auto& entry = limitedTaskQueues_[key];
  if (!entry) entry = std::make_shared<LimitedTaskQueue>(queueLimit_);
  return entry;
}

}  // namespace vx
