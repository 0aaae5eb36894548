#pragma once

#include <grpcpp/support/status.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "stelvo_control.pb.h"
#include "stelvo_domains.pb.h"

namespace vx {

// The GetRefreshedDirs streams that wait for directories the File Provider
// extension refreshed, by watcher id. SignalDirRefreshed delivers to them; a
// watcher leaves only when a send to it fails.
class RefreshDirWatchers {
 public:
  // Reports the outcome of one send once: no failure when the message went
  // out, otherwise why not (at once or later).
  using SendOutcome = std::function<void(const std::exception_ptr& failure)>;
  struct WatcherData {
    // Sends one message on the watcher's stream without waiting and reports
    // its outcome once. It runs inside the holder's step, so it must not
    // block or call into the holder.
    std::function<void(const RefreshedDirsResult& message, SendOutcome outcome)> callback;
    // Ends the watcher's stream with the status; callable from any thread,
    // it completes the stream on the stream's own event loop.
    std::function<void(grpc::Status status)> promise;
    // The domain of the request, every field at its default when it had none.
    Domain domain;
  };

  static RefreshDirWatchers& shared();

  // Registers the watcher under the next id; ids grow and are never reused.
  std::int64_t registerWatcher(WatcherData watcher);
  // Sends [dir] to every watcher whose domain id is `domainId`, without
  // waiting for the sends; a watcher whose send fails is removed by a task
  // of its own.
  void deliver(const std::string& domainId, const std::string& dir);
  // Ends the watcher's stream with 13 "Watcher removed" and forgets it; none
  // when the id is not registered.
  std::optional<WatcherData> removeWatcher(std::int64_t id);

 private:
  mutable std::mutex mutex_;
  std::int64_t currId_ = 0;
  std::map<std::int64_t, WatcherData> refreshDirWatchers_;
};

}  // namespace vx
