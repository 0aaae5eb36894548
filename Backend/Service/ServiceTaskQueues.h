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

// A Start that marks a domain known and mounts it, and a removal of the domain, one at a
// time: a removal then comes either before, and the Start finds no record, or after, and
// takes the mounted domain away. Nothing of a domain stays once its removal has answered.
inline StringKeyLimitedTaskQueue& mountGates() {
  static auto* queues = new StringKeyLimitedTaskQueue(1);
  return *queues;
}

// One login per domain at a time; logins of different domains run side by side.
inline StringKeyLimitedTaskQueue& loginQueues() {
  static auto* queues = new StringKeyLimitedTaskQueue(1);
  return *queues;
}

}  // namespace vx
