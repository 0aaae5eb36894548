#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Utilities/ContinuationWaiters.h"
#include "stelvo_activities.pb.h"

namespace vx {

// Per domain id, the last `bufSize` activities in a ring numbered by a running
// id, and the failed ones the ring pushed out, for the whole process. A
// domain's buffer, once made, lives on; clearing empties it.
class ActivitiesHolder {
 public:
  static constexpr std::size_t bufSize = 128;

  static ActivitiesHolder& shared();

  // Stores the activity under the domain's next id and wakes its streams.
  void add(const std::string& domainId, RpcActivity activity);
  // What a stream that has every id below `sinceId` has not received yet:
  // at the first call (0) the pushed-out failures first, then the ring walk.
  std::vector<RpcActivity> activities(const std::string& domainId, std::uint64_t sinceId) const;
  // The domain's stream waiter, making its buffer when missing.
  std::shared_ptr<ContinuationWaiters> waiters(const std::string& domainId);
  // Empties the domain's buffer and restarts its ids at 0, waking nobody.
  void reset(const std::string& domainId);

 private:
  struct Buf {
    std::uint64_t id = 0;
    std::vector<RpcActivity> circularBuf;
    std::deque<RpcActivity> errorBuf;
    std::shared_ptr<ContinuationWaiters> wakeup = std::make_shared<ContinuationWaiters>();
  };

  mutable std::mutex mutex_;
  std::map<std::string, Buf> activitiesBuf_;
};

}  // namespace vx
