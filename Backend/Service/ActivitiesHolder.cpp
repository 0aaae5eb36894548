#include "Backend/Service/ActivitiesHolder.h"

#include <utility>

namespace vx {

ActivitiesHolder& ActivitiesHolder::shared() {
  static auto* holder = new ActivitiesHolder();
  return *holder;
}

void ActivitiesHolder::add(const std::string& domainId, RpcActivity activity) {
  std::shared_ptr<ContinuationWaiters> wake;
  {
    std::lock_guard lock(mutex_);
    auto [entry, created] = activitiesBuf_.try_emplace(domainId);
    Buf& buf = entry->second;
    const std::uint64_t n = buf.id;
    activity.set_id(n);
    if (buf.circularBuf.size() < bufSize) {
      buf.circularBuf.push_back(std::move(activity));
    } else {
      auto& slot = buf.circularBuf[n % bufSize];
      if (slot.result() != RpcActivity::OK) {
        buf.errorBuf.push_back(std::move(slot));
        while (buf.errorBuf.size() >= bufSize) buf.errorBuf.pop_front();
      }
      slot = std::move(activity);
    }
    buf.id = n + 1;
    // Nobody can wait on a buffer that did not exist.
    if (!created) wake = buf.wakeup;
  }
  if (wake) wake->notifyAll();
}

std::vector<RpcActivity> ActivitiesHolder::activities(const std::string& domainId,
                                                      std::uint64_t sinceId) const {
  std::lock_guard lock(mutex_);
  const auto entry = activitiesBuf_.find(domainId);
  if (entry == activitiesBuf_.end()) return {};
  const Buf& buf = entry->second;
  std::vector<RpcActivity> result;
  if (sinceId == 0) result.assign(buf.errorBuf.begin(), buf.errorBuf.end());
  // The walk's limits are as clients know them: a stream far behind gets the
  // ring in slot order, and at the first call the errors count against 128.
  if (result.size() >= bufSize) return result;
  std::size_t slot = sinceId % bufSize;
  while (slot < buf.circularBuf.size()) {
    const auto& activity = buf.circularBuf[slot];
    if (activity.id() < sinceId) break;
    result.push_back(activity);
    if (result.size() == bufSize) break;
    slot = (slot + 1) % bufSize;
  }
  return result;
}

std::shared_ptr<ContinuationWaiters> ActivitiesHolder::waiters(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  return activitiesBuf_[domainId].wakeup;
}

void ActivitiesHolder::reset(const std::string& domainId) {
  std::lock_guard lock(mutex_);
  const auto entry = activitiesBuf_.find(domainId);
  if (entry == activitiesBuf_.end()) return;
  entry->second.id = 0;
  entry->second.circularBuf.clear();
  entry->second.errorBuf.clear();
}

}  // namespace vx
