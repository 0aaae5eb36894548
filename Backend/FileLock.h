#pragma once

#include <cstdint>
#include <filesystem>

namespace vx {

// An exclusive lock on a file, held from construction until destruction.
class FileLock {
 public:
  // Opens (creating it, mode 0600) and locks the file, waiting while another
  // process holds the lock. Throws FileLockError::openError on failure.
  explicit FileLock(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  std::int32_t fd = -1;
};

// Opens and locks a pid lock file without waiting: fails at once with
// FileLockError::openError (errno EWOULDBLOCK) while another process holds it.
// The caller owns the returned descriptor; the lock lasts while it is open.
std::int32_t openPidLockFile(const std::filesystem::path& path);

// Replaces the content of an open pid lock file with the decimal process id,
// no sign, no newline.
void writePidToLockFile(std::int32_t fd);

}  // namespace vx
