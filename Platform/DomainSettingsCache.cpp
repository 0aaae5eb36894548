/*
 * Keeps rows for the newest stamp only, so a single comparison decides whether anything kept may
 * be used.
 */
#include "Platform/DomainSettingsCache.h"

#include <utility>

namespace vx::platform {

std::shared_ptr<const DbDomainSettings> DomainSettingsCache::find(std::int64_t domainRowId,
                                                                  Stamp stamp) const {
  std::lock_guard lock(mutex_);
  if (stamp != newest_) {
    return nullptr;
  }
  const auto found = rows_.find(domainRowId);
  return found == rows_.end() ? nullptr : found->second;
}

void DomainSettingsCache::keep(std::int64_t domainRowId, Stamp stamp,
                               std::shared_ptr<const DbDomainSettings> rows) {
  // Declared before the lock, so the dropped rows are destroyed after the mutex is released.
  std::map<std::int64_t, std::shared_ptr<const DbDomainSettings>> dropped;
  std::lock_guard lock(mutex_);
  // Generation is compared first: {4, 9} is older than {6, 1}.
  if (stamp < newest_) {
    return;
  }
  if (stamp > newest_) {
    dropped.swap(rows_);
    newest_ = stamp;
  }
  rows_.insert_or_assign(domainRowId, std::move(rows));
}

}  // namespace vx::platform
