#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vx {

// The domain ids for which the mount wait has already answered true; each
// domain makes a domain list wait for its mount at most once per process.
class NeedMountWaitHolder {
 public:
  static NeedMountWaitHolder& shared();

  // Records every id of the list that is not recorded yet, in one step; true
  // when at least one was new.
  bool recordNew(const std::vector<std::string>& domainIds);

 private:
  std::mutex mutex_;
  std::set<std::string> waited_;
};

}  // namespace vx
