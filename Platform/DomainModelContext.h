#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DbConflict.h"
#include "Platform/DbDomain.h"
#include "Platform/DbSetting.h"
#include "Platform/SqliteDatabase.h"

namespace vx::platform {

// The one context through which the local store is read and written, used only
// inside store steps on the main queue. The first change of a step opens a
// transaction; `save` commits it; changes a step leaves unsaved are rolled back
// when the step ends, so a failed step never leaves half a record behind.
class DomainModelContext {
 public:
  explicit DomainModelContext(SqliteDatabase& database) : database_(database) {}
  DomainModelContext(const DomainModelContext&) = delete;
  DomainModelContext& operator=(const DomainModelContext&) = delete;

  // Domains, in insertion order.
  std::vector<DbDomain> fetchDomains();
  std::vector<DbDomain> fetchDomains(std::string_view name);
  std::optional<DbDomain> domain(std::int64_t rowId);
  // A record inserted without a value for "new" reads as new.
  DbDomain insertDomain(std::string_view name, double created);
  void setDomainNew(std::int64_t rowId, bool isNew);
  // Deletes the record together with its settings and conflicts.
  void deleteDomain(std::int64_t rowId);

  // The domain's settings in the order in which they were first stored.
  std::vector<DbSetting> fetchSettings(std::int64_t domainRowId);
  // Stores the row, replacing the domain's row of the same key (keeping its
  // place in the order).
  void upsertSetting(const DbSetting& setting);
  // Deletes every row of the given keys; returns how many were deleted.
  int deleteSettings(std::int64_t domainRowId, std::span<const std::int32_t> keys);

  std::int64_t insertConflict(const DbConflict& conflict);
  // Newest first.
  std::vector<DbConflict> fetchConflicts(std::int64_t domainRowId);
  std::vector<DbConflict> fetchConflicts(std::int64_t domainRowId, std::string_view filePath);
  void deleteConflict(std::int64_t rowId);
  // Moves the record to a new file path; its original path stays.
  void setConflictFilePath(std::int64_t rowId, std::string_view filePath);

  // Opens a read transaction: every fetch until `rollback` sees the same
  // committed state of the file.
  void beginRead();
  bool hasChanges() const { return database_.inTransaction(); }
  void save();
  // How many times `save` went to commit, whether or not the commit succeeded.
  std::uint64_t saves() const { return saves_; }
  // Discards unsaved changes; never throws.
  void rollback() noexcept;

 private:
  SqliteStatement& statement(std::string_view sql);
  void beginChange();

  SqliteDatabase& database_;
  std::map<std::string, SqliteStatement, std::less<>> statements_;
  std::uint64_t saves_ = 0;
};

}  // namespace vx::platform
