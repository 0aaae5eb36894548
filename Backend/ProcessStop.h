#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

namespace vx {

// The orderly stop that SIGTERM or SIGINT asks for (service managers stop a
// daemon with SIGTERM, a terminal with SIGINT): the signal handler requests it,
// the server start on "grpc-queue" waits for it, shuts the server down and
// closes the store, and the main thread then ends the process with status 0.
class ProcessStop {
 public:
  static ProcessStop& shared();

  // Records the first request; a later one changes nothing. True for the first.
  bool request(int signalNumber);
  // The signal of the first request, or none while the process serves.
  std::optional<int> requested() const;
  // Blocks the calling thread until a stop is requested.
  void wait() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable requestedChanged_;
  std::optional<int> signalNumber_;
};

}  // namespace vx
