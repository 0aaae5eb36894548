#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/DbDomainSettings.h"

namespace vx::platform {

// The last rows read of each domain, each under the store generation taken
// before its read began (DomainModelGeneration). Rows are found only under the
// very generation they were kept under. Thread-safe.
class DomainSettingsCache {
 public:
  std::shared_ptr<const DbDomainSettings> find(std::int64_t domainRowId,
                                               std::uint64_t generation) const;
  // Rows of an older generation than the newest kept can never be found again:
  // they are not kept, and keeping a newer generation drops them.
  void keep(std::int64_t domainRowId, std::uint64_t generation,
            std::shared_ptr<const DbDomainSettings> rows);

 private:
  mutable std::mutex mutex_;
  std::uint64_t newest_ = 0;
  std::map<std::int64_t, std::shared_ptr<const DbDomainSettings>> rows_;
};

}  // namespace vx::platform
