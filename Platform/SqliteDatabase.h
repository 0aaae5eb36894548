#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "Platform/SqliteStatement.h"

struct sqlite3;

namespace vx::platform {

// An open SQLite database file. Used from one thread at a time.
class SqliteDatabase {
 public:
  enum class Access {
    // Reading and writing, the file made when missing; a file that cannot be
    // written fails to open.
    readWriteCreate,
    // Reading only: a write fails, and a missing file is not made.
    readOnly,
  };

  explicit SqliteDatabase(const std::filesystem::path& file,
                          Access access = Access::readWriteCreate);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  void exec(std::string_view sql);
  SqliteStatement prepare(std::string_view sql);
  std::int64_t lastInsertRowId() const;
  // Rows changed by the last insert, update or delete.
  int changes() const;
  bool inTransaction() const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace vx::platform
