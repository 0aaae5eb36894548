#pragma once

#include <mutex>
#include <optional>

#include "Backend/AutoUpdate/NewAutoUpdate.h"

namespace vx {

// The last installer that the auto-updater handed over; never cleared. The
// updater stores it first and then wakes autoupdateWaiters.
class AutoupdateHolder {
 public:
  static AutoupdateHolder& shared();

  std::optional<NewAutoUpdate> lastUpdate() const;
  void setLastUpdate(NewAutoUpdate update);

 private:
  mutable std::mutex mutex_;
  std::optional<NewAutoUpdate> lastUpdate_;
};

}  // namespace vx
