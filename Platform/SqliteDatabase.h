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
  // Opens the file for reading and writing, creating it when `create` is set.
  explicit SqliteDatabase(const std::filesystem::path& file, bool create = true);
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
