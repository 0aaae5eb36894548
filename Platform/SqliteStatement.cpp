/*
 * Owns one SQLite statement from compiling to finalizing: values are bound, step() moves through
 * the rows, the column readers look at the current row, and reset() readies it for another run.
 * Failures in preparing and binding go through check(), while step() throws by itself. Both take
 * the message from the connection, which must therefore still be open.
 */
#include "Platform/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

#include "Platform/SqliteError.h"

namespace vx::platform {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

// The source is left with a null statement, which sqlite3_finalize ignores, so one owner finalizes
// it.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    db_ = other.db_;
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  check(sqlite3_bind_double(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away afterwards.
  check(sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
  return *this;
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  // The statement's own code is more precise than the one sqlite3_reset reports.
  const std::string message = sqlite3_errmsg(db_);
  // Resetting comes after the message is copied, as later SQLite calls may overwrite that text.
  sqlite3_reset(statement_);
  throw SqliteError(rc, message);
}

void SqliteStatement::run() {
  while (step()) {
  }
  // Skipped when step() throws: the statement is then reset, but its bindings stay.
  reset();
}

void SqliteStatement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::columnInt64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::columnDouble(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string SqliteStatement::columnText(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  // Asked after the text, so that the size is that of the UTF-8 form.
  const int size = sqlite3_column_bytes(statement_, column);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

bool SqliteStatement::columnIsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

void SqliteStatement::check(int rc) const {
  if (rc != SQLITE_OK) {
    throw SqliteError(rc, sqlite3_errmsg(db_));
  }
}

}  // namespace vx::platform
