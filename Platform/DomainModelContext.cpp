/*
 * Turns each fetch and change on the store into a prepared statement that is kept by its text and
 * run again on the next call. A change first goes through `beginChange`, so the first one of a
 * step opens the transaction and later ones join it until `save` commits or `rollback` discards.
 * Fetches open no transaction themselves: they see the step's own unsaved changes, or the one
 * state held by `beginRead`. Values reach SQL only as bound parameters, which keeps the texts
 * constant and the statements reusable.
 */
#include "Platform/DomainModelContext.h"

#include <string>

namespace vx::platform {

namespace {

// Resets the statement when a fetch ends, also on failure, so it can run again.
class ResetOnExit {
 public:
  explicit ResetOnExit(SqliteStatement& statement) : statement_(statement) {}
  ~ResetOnExit() { statement_.reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  SqliteStatement& statement_;
};

// The readers below take columns by position, so a change of this order must be made in
// `readDomain` too. The trailing space lets a clause be appended directly.
constexpr std::string_view domainColumns = R"(SELECT id, created, name, "new" FROM DbDomain )";
constexpr std::string_view conflictColumns =
    R"(SELECT id, domain, filePath, originalPath, timestamp FROM DbConflict )";

// A column list and the clause after it as one statement text. Appending in place keeps
// GCC 12 from warning about a string concatenation that it misreads as out of bounds.
std::string statementText(std::string_view columns, std::string_view clause) {
  std::string text;
  text.reserve(columns.size() + clause.size());
  text.append(columns).append(clause);
  return text;
}

DbDomain readDomain(const SqliteStatement& row) {
  return DbDomain{row.columnInt64(0), row.columnDouble(1), row.columnText(2),
                  row.columnInt64(3) != 0};
}

DbConflict readConflict(const SqliteStatement& row) {
  return DbConflict{row.columnInt64(0), row.columnInt64(1), row.columnText(2), row.columnText(3),
                    row.columnDouble(4)};
}

// Reads every row before returning, so the shared statement is free again when the caller goes on.
// If `step` or `read` throws, the reset still happens; SQLite refuses new bindings on a statement
// left in mid-run.
template <class Row, class Read>
std::vector<Row> collect(SqliteStatement& statement, Read read) {
  ResetOnExit reset(statement);
  std::vector<Row> rows;
  while (statement.step()) {
    rows.push_back(read(statement));
  }
  return rows;
}

}  // namespace

std::vector<DbDomain> DomainModelContext::fetchDomains() {
  auto& query = statement(statementText(domainColumns, "ORDER BY id"));
  return collect<DbDomain>(query, readDomain);
}

std::vector<DbDomain> DomainModelContext::fetchDomains(std::string_view name) {
  auto& query = statement(statementText(domainColumns, "WHERE name = ?1 ORDER BY id"));
  query.bind(1, name);
  return collect<DbDomain>(query, readDomain);
}

std::optional<DbDomain> DomainModelContext::domain(std::int64_t rowId) {
  auto& query = statement(statementText(domainColumns, "WHERE id = ?1"));
  query.bind(1, rowId);
  auto rows = collect<DbDomain>(query, readDomain);
  if (rows.empty()) {
    return std::nullopt;
  }
  return rows.front();
}

DbDomain DomainModelContext::insertDomain(std::string_view name, double created) {
  beginChange();
  auto& insert = statement("INSERT INTO DbDomain (created, name) VALUES (?1, ?2)");
  insert.bind(1, created).bind(2, name);
  insert.run();
  // Built from the arguments instead of being read back. The row id is the connection's latest
  // insert, so no other insert may come between.
  return DbDomain{database_.lastInsertRowId(), created, std::string(name), true};
}

void DomainModelContext::setDomainNew(std::int64_t rowId, bool isNew) {
  beginChange();
  auto& update = statement(R"(UPDATE DbDomain SET "new" = ?2 WHERE id = ?1)");
  update.bind(1, rowId).bind(2, static_cast<std::int64_t>(isNew ? 1 : 0));
  update.run();
}

void DomainModelContext::deleteDomain(std::int64_t rowId) {
  beginChange();
  auto& remove = statement("DELETE FROM DbDomain WHERE id = ?1");
  remove.bind(1, rowId);
  remove.run();
}

std::vector<DbSetting> DomainModelContext::fetchSettings(std::int64_t domainRowId) {
  auto& query = statement(
      R"(SELECT id, domain, "key", "value", encrypted, override, fromDefault, fromRmc
         FROM DbSetting WHERE domain = ?1 ORDER BY id)");
  query.bind(1, domainRowId);
  return collect<DbSetting>(query, [](const SqliteStatement& row) {
    return DbSetting{row.columnInt64(0),
                     row.columnInt64(1),
                     static_cast<std::int32_t>(row.columnInt64(2)),
                     row.columnText(3),
                     static_cast<std::int16_t>(row.columnInt64(4)),
                     static_cast<std::int16_t>(row.columnInt64(5)),
                     static_cast<std::int16_t>(row.columnInt64(6)),
                     static_cast<std::int16_t>(row.columnInt64(7))};
  });
}

void DomainModelContext::upsertSetting(const DbSetting& setting) {
  beginChange();
  // Updating in place keeps the row's id, and `fetchSettings` orders by id. With ids 1, 2 and 3, a
  // new value for the key of row 2 leaves it second; deleting and inserting again would move it to
  // the end.
  auto& upsert = statement(
      R"(INSERT INTO DbSetting (domain, "key", "value", encrypted, override, fromDefault, fromRmc)
         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
         ON CONFLICT (domain, "key") DO UPDATE SET "value" = excluded."value",
           encrypted = excluded.encrypted, override = excluded.override,
           fromDefault = excluded.fromDefault, fromRmc = excluded.fromRmc)");
  upsert.bind(1, setting.domainRowId)
      .bind(2, static_cast<std::int64_t>(setting.key))
      .bind(3, setting.value)
      .bind(4, static_cast<std::int64_t>(setting.encrypted))
      .bind(5, static_cast<std::int64_t>(setting.override))
      .bind(6, static_cast<std::int64_t>(setting.fromDefault))
      .bind(7, static_cast<std::int64_t>(setting.fromRmc));
  upsert.run();
}

int DomainModelContext::deleteSettings(std::int64_t domainRowId,
                                       std::span<const std::int32_t> keys) {
  beginChange();
  auto& remove = statement(R"(DELETE FROM DbSetting WHERE domain = ?1 AND "key" = ?2)");
  int deleted = 0;
  for (const std::int32_t key : keys) {
    remove.bind(1, domainRowId).bind(2, static_cast<std::int64_t>(key));
    remove.run();
    // The count covers the latest run only, so it is added up per key. If keys 5 and 9 are given
    // and only 5 is stored, the sum is 1 + 0 = 1; a key given twice adds nothing the second time.
    deleted += database_.changes();
  }
  return deleted;
}

std::int64_t DomainModelContext::insertConflict(const DbConflict& conflict) {
  beginChange();
  auto& insert = statement(
      "INSERT INTO DbConflict (domain, filePath, originalPath, timestamp) VALUES (?1, ?2, ?3, ?4)");
  insert.bind(1, conflict.domainRowId)
      .bind(2, conflict.filePath)
      .bind(3, conflict.originalPath)
      .bind(4, conflict.timestamp);
  insert.run();
  return database_.lastInsertRowId();
}

std::vector<DbConflict> DomainModelContext::fetchConflicts(std::int64_t domainRowId) {
  auto& query =
      statement(statementText(conflictColumns, "WHERE domain = ?1 ORDER BY timestamp DESC, id"));
  query.bind(1, domainRowId);
  return collect<DbConflict>(query, readConflict);
}

std::vector<DbConflict> DomainModelContext::fetchConflicts(std::int64_t domainRowId,
                                                           std::string_view filePath) {
  auto& query = statement(statementText(
      conflictColumns, "WHERE domain = ?1 AND filePath = ?2 ORDER BY timestamp DESC, id"));
  query.bind(1, domainRowId).bind(2, filePath);
  return collect<DbConflict>(query, readConflict);
}

void DomainModelContext::deleteConflict(std::int64_t rowId) {
  beginChange();
  auto& remove = statement("DELETE FROM DbConflict WHERE id = ?1");
  remove.bind(1, rowId);
  remove.run();
}

void DomainModelContext::setConflictFilePath(std::int64_t rowId, std::string_view filePath) {
  beginChange();
  auto& update = statement("UPDATE DbConflict SET filePath = ?2 WHERE id = ?1");
  update.bind(1, rowId).bind(2, filePath);
  update.run();
}

void DomainModelContext::save() {
  // With no transaction open there is nothing to commit, and the step does not count as one that
  // saved.
  if (database_.inTransaction()) {
    // Counted before the commit, so that `StepMark` sees a difference even when COMMIT throws and
    // rows kept from before the step are no longer used.
    ++saves_;
    database_.exec("COMMIT");
  }
}

void DomainModelContext::beginRead() {
  // A plain BEGIN takes no lock yet; SQLite fixes the state that is seen at the first fetch after
  // it.
  statement("BEGIN").run();
}

void DomainModelContext::rollback() noexcept {
  // Runs at the end of every step and read, often after a `save`, when ROLLBACK would be an error.
  // For a read it ends the transaction, so the connection's next read sees newer commits.
  if (database_.inTransaction()) {
    try {
      statement("ROLLBACK").run();
    } catch (...) {
      // SQLite rolls back by itself when the transaction cannot be ended.
    }
  }
}

// The reference stays valid while other statements are added, because map nodes do not move. Calls
// with the same text share one statement, along with its bindings.
SqliteStatement& DomainModelContext::statement(std::string_view sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    found = statements_.emplace(std::string(sql), database_.prepare(sql)).first;
  }
  return found->second;
}

void DomainModelContext::beginChange() {
  if (!database_.inTransaction()) {
    // IMMEDIATE takes the write lock now, so a competing writer is met before the first change and
    // not halfway through the step.
    database_.exec("BEGIN IMMEDIATE");
  }
}

}  // namespace vx::platform
