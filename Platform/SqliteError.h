#pragma once

#include <stdexcept>
#include <string>

namespace vx::platform {

// A failure reported by SQLite: its result code and its own message. The
// local store passes it on unchanged as "the store's error".
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message);

  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace vx::platform
