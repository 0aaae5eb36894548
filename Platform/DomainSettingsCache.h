#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/DbDomainSettings.h"

namespace vx::platform {

// The last rows read of each domain, each under the store generation and the
// file version taken before its read began (DomainModelGeneration, and what
// the store's watch connection saw of other connections' commits). Rows are
// found only under the very pair they were kept under. Thread-safe.
class DomainSettingsCache {
 public:
  struct Stamp {
    std::uint64_t generation = 0;
    std::uint64_t fileVersion = 0;
    auto operator<=>(const Stamp&) const = default;
  };

  std::shared_ptr<const DbDomainSettings> find(std::int64_t domainRowId, Stamp stamp) const;
  // Rows of an older stamp than the newest kept can never be found again:
  // they are not kept, and keeping a newer stamp drops them.
  void keep(std::int64_t domainRowId, Stamp stamp, std::shared_ptr<const DbDomainSettings> rows);

 private:
  mutable std::mutex mutex_;
  Stamp newest_;
  std::map<std::int64_t, std::shared_ptr<const DbDomainSettings>> rows_;
};

}  // namespace vx::platform
