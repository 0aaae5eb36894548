#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Common/Utilities/LimitedTaskQueue.h"

namespace vx {

// One LimitedTaskQueue per key (per domain id), made with this object's limit on first use
// and never replaced, so queues of different keys never limit each other.
class StringKeyLimitedTaskQueue {
 public:
  explicit StringKeyLimitedTaskQueue(std::int64_t queueLimit);

  std::shared_ptr<LimitedTaskQueue> queue(const std::string& key);

 private:
  std::mutex lock_;
  std::unordered_map<std::string, std::shared_ptr<LimitedTaskQueue>> limitedTaskQueues_;
  const std::int64_t queueLimit_;
};

}  // namespace vx
