#include "Common/Server/Http/CurlMultiLoop.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

namespace vx {

void CurlMultiLoop::ensureGlobalInit() {
  static const bool initialised = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)initialised;
}

std::size_t CurlMultiLoop::laneCount() {
  static const std::size_t count = [] {
    std::size_t processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 1, 1, kLanes);
  }();
  return count;
}

CurlMultiLoop& CurlMultiLoop::lane(std::size_t index) {
  // Never freed: transfers may still complete while the process ends.
  static std::array<std::once_flag, kLanes> made;
  static std::array<CurlMultiLoop*, kLanes> loops{};
  std::call_once(made.at(index), [index] { loops[index] = new CurlMultiLoop(); });
  return *loops[index];
}

// On one processor the waiting would only delay the caller.
CurlMultiLoop::CurlMultiLoop() : mayWaitBriefly_(std::thread::hardware_concurrency() > 1) {
  ensureGlobalInit();
  errno = 0;
  multi_ = curl_multi_init();
  // libcurl hands out a multi handle also when it could not make the socket
  // pair that curl_multi_wakeup writes to (the process out of descriptors).
  // Such a loop would sleep through every transfer added while it is idle,
  // and a lane is kept for the life of the process.
  if (multi_ == nullptr || curl_multi_wakeup(multi_) != CURLM_OK) {
    const int cause = errno != 0 ? errno : EMFILE;
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    throw std::system_error(cause, std::generic_category(), "the transfer loop's wake-up");
  }
  // Idle keep-alive connections stay open for the next requests of their
  // sessions instead of closing as transfers end.
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 64L);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    // No loop is kept: the lane is made again at its next transfer.
    curl_multi_cleanup(multi_);
    throw;
  }
  thread_.detach();
}

CurlMultiLoop::TransferId CurlMultiLoop::add(std::unique_ptr<CurlTransfer> transfer) {
  TransferId id = nextId_++;
  {
    std::lock_guard lock(mutex_);
    pendingAdds_.emplace_back(id, std::move(transfer));
  }
  wake();
  return id;
}

void CurlMultiLoop::cancel(TransferId id) {
  {
    std::lock_guard lock(mutex_);
    pendingCancels_.push_back(id);
  }
  wake();
}

void CurlMultiLoop::wake() {
  // Paired with the loop's store of `waitingBriefly_` and load of
  // `hasPending_` (all sequentially consistent): either the loop sees this
  // add, or this sees the loop's end of waiting and wakes it.
  hasPending_.store(true);
  if (!waitingBriefly_.load()) curl_multi_wakeup(multi_);
}

void CurlMultiLoop::run() {
  for (;;) {
    applyPending();
    int running = 0;
    curl_multi_perform(multi_, &running);
    bool hadTransfers = !active_.empty();
    collectFinished();
    expireIdle();
    // An add seen while waiting briefly left no wake-up (or one still on its
    // way, which the next poll takes): go straight on to apply it.
    if (hadTransfers && active_.empty() && awaitNextBriefly()) continue;
    curl_waitfd closedIdle{idle_.fd(), CURL_WAIT_POLLIN, 0};
    curl_multi_poll(multi_, &closedIdle, 1, pollTimeoutMs(), nullptr);
    if (closedIdle.revents != 0 && idle_.collect()) {
      // Closing the cache freed its connections' TLS state among what this
      // thread still holds. glibc keeps freed memory for the thread's next
      // allocations and gives back only the top of a heap; a session quiet
      // for the server's whole keep-alive time is not about to need it.
      malloc_trim(0);
    }
  }
}

void CurlMultiLoop::applyPending() {
  std::vector<std::pair<TransferId, std::unique_ptr<CurlTransfer>>> adds;
  std::vector<TransferId> cancels;
  {
    std::lock_guard lock(mutex_);
    adds.swap(pendingAdds_);
    cancels.swap(pendingCancels_);
    hasPending_.store(false, std::memory_order_relaxed);
  }
  for (auto& [id, transfer] : adds) {
    CURL* handle = transfer->handle();
    if (curl_multi_add_handle(multi_, handle) != CURLM_OK) {
      transfer->fail(UrlErrorCode::unknown, "the transfer could not be started");
      continue;
    }
    byHandle_[handle] = id;
    active_[id] = std::move(transfer);
  }
  for (TransferId id : cancels) {
    auto it = active_.find(id);
    if (it == active_.end()) continue;
    it->second->fail(UrlErrorCode::cancelled, "cancelled");
    remove(id);
  }
}

void CurlMultiLoop::collectFinished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto handle = byHandle_.find(message->easy_handle);
    if (handle == byHandle_.end()) continue;
    TransferId id = handle->second;
    CurlTransfer& transfer = *active_[id];
    if (transfer.prepareRetryOnNewConnection(message->data.result)) {
      CURL* easy = message->easy_handle;
      curl_multi_remove_handle(multi_, easy);
      if (curl_multi_add_handle(multi_, easy) == CURLM_OK) continue;
      transfer.fail(UrlErrorCode::unknown, "the transfer could not be started again");
      remove(id);
      continue;
    }
    transfer.finish(message->data.result);
    remove(id);
  }
}

void CurlMultiLoop::expireIdle() {
  auto now = std::chrono::steady_clock::now();
  std::vector<TransferId> expired;
  for (const auto& [id, transfer] : active_) {
    if (transfer->idleDeadline() <= now) expired.push_back(id);
  }
  for (TransferId id : expired) {
    active_[id]->fail(UrlErrorCode::timedOut, "no data within the request time-out");
    remove(id);
  }
}

void CurlMultiLoop::remove(TransferId id) {
  auto it = active_.find(id);
  if (it == active_.end()) return;
  CURL* handle = it->second->handle();
  curl_multi_remove_handle(multi_, handle);
  byHandle_.erase(handle);
  active_.erase(it);
}

bool CurlMultiLoop::awaitNextBriefly() {
  return mayWaitBriefly_ && awaitBriefly(hasPending_, waitingBriefly_);
}

int CurlMultiLoop::pollTimeoutMs() const {
  long curlTimeout = -1;
  curl_multi_timeout(multi_, &curlTimeout);
  // With nothing due the thread sleeps until a transfer is added or
  // cancelled (both wake it), so an idle process is not woken every second.
  long timeout = curlTimeout < 0 ? std::numeric_limits<int>::max()
                                 : std::min<long>(curlTimeout, std::numeric_limits<int>::max());
  auto now = std::chrono::steady_clock::now();
  for (const auto& [id, transfer] : active_) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(transfer->idleDeadline() - now);
    timeout = std::min<long>(timeout, std::max<long>(0, left.count() + 1));
  }
  return static_cast<int>(timeout);
}

}  // namespace vx
