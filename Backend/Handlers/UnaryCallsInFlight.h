#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>

namespace vx {

// The task-backed unary calls whose bodies still run. Nothing cancels a body,
// and the server's shutdown waits for every call to be finished: at an orderly
// stop, once the calls have had their grace, the stop finishes those still in
// flight itself, and their bodies run on without an answer to give.
class UnaryCallsInFlight {
 public:
  // One call, registered for as long as its task holds it.
  class Entry {
   public:
    explicit Entry(grpc::ServerUnaryReactor* reactor);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // True for exactly one caller: the task that answers, or the stop. Only
    // that one may finish the call or touch its reply; gRPC frees both once
    // the call is finished.
    bool claim() { return !finished_.exchange(true, std::memory_order_acq_rel); }

   private:
    friend class UnaryCallsInFlight;
    grpc::ServerUnaryReactor* reactor_;
    std::atomic<bool> finished_{false};
    Entry* previous_ = nullptr;
    Entry* next_ = nullptr;
  };

  // Finishes every call still in flight with the status; returns how many.
  static std::size_t finishAll(const grpc::Status& status);
};

}  // namespace vx
