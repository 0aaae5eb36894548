#include "Backend/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "Backend/FileLockError.h"

namespace vx {

namespace {

// The lock is taken with flock, so that, as with a lock taken at open, it
// belongs to the open file and lasts until the descriptor is closed.
std::int32_t openLocked(const std::filesystem::path& path, bool wait) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw FileLockError::openError(errno);
  }
  int operation = wait ? LOCK_EX : LOCK_EX | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int lockErrno = errno;
    ::close(fd);
    throw FileLockError::openError(lockErrno);
  }
  return fd;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& path) : fd(openLocked(path, true)) {}

FileLock::~FileLock() {
  if (fd != -1) {
    ::close(fd);
  }
}

std::int32_t openPidLockFile(const std::filesystem::path& path) {
  return openLocked(path, false);
}

void writePidToLockFile(std::int32_t fd) {
  if (::ftruncate(fd, 0) != 0) {
    throw std::runtime_error("Error truncating lock file errno=" + std::to_string(errno));
  }
  const std::string digits = std::to_string(::getpid());
  ssize_t rc = ::write(fd, digits.data(), digits.size());
  if (rc < static_cast<ssize_t>(digits.size())) {
    throw std::runtime_error("Error writing pid to file. Rc=" + std::to_string(rc) + " Expected=" +
                             std::to_string(digits.size()) + " errno=" + std::to_string(errno));
  }
}

}  // namespace vx
