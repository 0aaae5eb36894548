#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Common/Server/Http/BriefWait.h"
#include "Common/Server/Http/CurlTransfer.h"
#include "Common/Server/Http/IdleConnectionWatch.h"

namespace vx {

// A transfer thread: one libcurl multi handle driven with curl_multi_poll, so
// no transfer ever runs on a coroutine thread. Adding and cancelling wake it at
// once with curl_multi_wakeup. Completions are called on this thread and must
// only hand the result on. Beside its transfers it polls the watch of its
// sessions' idle connections.
//
// There are laneCount() of them, each started at its first transfer: the first
// carries every session's requests, the others only a session's burst (see
// SessionLanes), so that many requests in flight at once do not all wait for
// one thread's TLS and socket work.
//
// When its last transfer has ended, the thread waits a moment for the next one
// before it sleeps: a caller issuing requests one after another adds the next
// within microseconds of the last reply, and a sleep and wake-up of this thread
// costs tens of microseconds.
class CurlMultiLoop {
 public:
  using TransferId = std::uint64_t;

  static constexpr std::size_t kLanes = 3;

  // One per processor beside the callers' own, at most kLanes, at least one.
  static std::size_t laneCount();
  // `index` below laneCount(). Throws std::system_error when the lane's
  // thread or its wake-up cannot be made; a later call tries again.
  static CurlMultiLoop& lane(std::size_t index);
  static void ensureGlobalInit();

  TransferId add(std::unique_ptr<CurlTransfer> transfer);
  // Ends the transfer with a cancellation failure, unless it has completed.
  void cancel(TransferId id);
  // Where the connection caches of this thread's sessions watch their idle
  // connections.
  IdleConnectionWatch& idleConnections() { return idle_; }

 private:
  CurlMultiLoop();
  void run();
  void applyPending();
  void collectFinished();
  void expireIdle();
  void remove(TransferId id);
  int pollTimeoutMs() const;
  // Whether an add or cancel came within the brief wait.
  bool awaitNextBriefly();
  // Wakes the loop for an add or cancel, unless it is waiting briefly.
  void wake();

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::pair<TransferId, std::unique_ptr<CurlTransfer>>> pendingAdds_;
  std::vector<TransferId> pendingCancels_;
  // Whether an add or cancel waits to be applied; read without the lock.
  std::atomic<bool> hasPending_{false};
  std::atomic<bool> waitingBriefly_{false};
  const bool mayWaitBriefly_;
  std::map<TransferId, std::unique_ptr<CurlTransfer>> active_;
  std::map<CURL*, TransferId> byHandle_;
  std::atomic<TransferId> nextId_{1};
  IdleConnectionWatch idle_;
  std::thread thread_;
};

}  // namespace vx
