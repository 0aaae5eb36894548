#include "Platform/SqliteDatabase.h"

#include <sqlite3.h>

#include <string>

#include "Platform/SqliteError.h"

namespace vx::platform {

namespace {

// Without this each connection's page cache starts with twenty pages made, and
// touched, at once (about 85 KB per connection, resident for the life of an
// idle process); pages are then made as they are first read. Only possible
// before SQLite starts, so it is done once, ahead of the first connection.
void leanPageCaches() {
  static const int configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  (void)configured;
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, Access access) {
  leanPageCaches();
  const int flags = SQLITE_OPEN_NOMUTEX |
                    (access == Access::readOnly ? SQLITE_OPEN_READONLY
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(rc, message);
  }
  // SQLite opens a file that it may not write for reading instead, without a
  // word: every change would then fail, long after an open that seemed fine.
  if (access == Access::readWriteCreate && sqlite3_db_readonly(db_, "main") == 1) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(SQLITE_READONLY, "the file is not writable");
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() {
  sqlite3_close_v2(db_);
}

void SqliteDatabase::exec(std::string_view sql) {
  const std::string text(sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw SqliteError(rc, message);
  }
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) {
  return SqliteStatement(db_, sql);
}

std::int64_t SqliteDatabase::lastInsertRowId() const {
  return sqlite3_last_insert_rowid(db_);
}

int SqliteDatabase::changes() const {
  return sqlite3_changes(db_);
}

bool SqliteDatabase::inTransaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

}  // namespace vx::platform
