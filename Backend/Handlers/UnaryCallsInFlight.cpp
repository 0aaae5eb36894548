/*
 * Keeps the running unary calls in one doubly linked list under a mutex. An entry links itself in
 * when built and out when destroyed, while finishAll walks the list and ends the calls it claims.
 */
#include "Backend/Handlers/UnaryCallsInFlight.h"

#include <mutex>

namespace vx {
namespace {

// The calls in flight, a list through their entries, which live in the calls'
// tasks: registering allocates nothing.
struct Registry {
  std::mutex mutex;
  UnaryCallsInFlight::Entry* first = nullptr;
};

// Never destroyed, so an entry can still unlink itself while the process ends.
Registry& registry() {
  static auto* shared = new Registry;
  return *shared;
}

}  // namespace

UnaryCallsInFlight::Entry::Entry(grpc::ServerUnaryReactor* reactor) : reactor_(reactor) {
  auto& calls = registry();
  std::lock_guard lock(calls.mutex);
  next_ = calls.first;
  if (next_ != nullptr) next_->previous_ = this;
  calls.first = this;
}

UnaryCallsInFlight::Entry::~Entry() {
  auto& calls = registry();
  std::lock_guard lock(calls.mutex);
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    calls.first = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
}

std::size_t UnaryCallsInFlight::finishAll(const grpc::Status& status) {
  auto& calls = registry();
  std::lock_guard lock(calls.mutex);
  std::size_t finished = 0;
  for (Entry* entry = calls.first; entry != nullptr; entry = entry->next_) {
    // A call already claimed by its task is passed over. The lock keeps entries from being
    // destroyed during the walk.
    if (entry->claim()) {
      entry->reactor_->Finish(status);
      ++finished;
    }
  }
  return finished;
}

}  // namespace vx
