#pragma once

#include <map>
#include <mutex>
#include <string>

#include "Platform/FileProviderManager.h"
#include "stelvo_domains.pb.h"

namespace vx {

// One File Provider manager per domain id, made on first request and kept
// until the domain's File Provider domain is removed, so every operation on a
// domain talks to the framework through the same manager. Thread-safe.
class DomainManagers {
 public:
  static DomainManagers& shared();

  // The manager cached under the domain's id, or the one the framework gives
  // for the File Provider domain named like the domain (empty display name);
  // fails with "Could not get manager for domain <name>" when it gives none.
  platform::FileProviderManager getManager(const Domain& domain);
  // Forgets the domain's manager once its File Provider domain is gone; the
  // next request makes a new one.
  void removeManager(const std::string& domainId);

 private:
  std::mutex mutex_;
  std::map<std::string, platform::FileProviderManager> managers_;
};

}  // namespace vx
