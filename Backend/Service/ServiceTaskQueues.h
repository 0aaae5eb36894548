#pragma once

#include "Common/Utilities/StringKeyLimitedTaskQueue.h"

// The per-domain limited task queues, keyed by domain id, made on first use
// and kept for the whole process.
namespace vx {

// Up to three operations per domain; a domain removal takes all three slots.
inline StringKeyLimitedTaskQueue& domainTaskQueues() {
  static auto* queues = new StringKeyLimitedTaskQueue(3);
  return *queues;
}

// One login per domain at a time; logins of different domains run side by side.
inline StringKeyLimitedTaskQueue& loginQueues() {
  static auto* queues = new StringKeyLimitedTaskQueue(1);
  return *queues;
}

}  // namespace vx
