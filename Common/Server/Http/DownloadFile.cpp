/*
 * Collects a body in a temporary file that is deleted unless handOver() gives it away. A negative
 * fd_ marks a file that failed or was handed over, and write() and handOver() then refuse.
 */
#include "Common/Server/Http/DownloadFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vx {

DownloadFile::DownloadFile(const std::filesystem::path& folder) {
  std::string pattern = (folder / "download-XXXXXX").string();
  // mkstemp makes the file for this user alone.
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) {
    fail("The download file could not be made in " + folder.string(), errno);
    return;
  }
  // Set only once the file exists, with the name mkstemp filled in, so discard() never unlinks a
  // bare pattern.
  path_ = pattern;
}

DownloadFile::~DownloadFile() {
  discard();
}

bool DownloadFile::write(const char* data, std::size_t size) {
  if (fd_ < 0) return false;
  while (size > 0) {
    ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that makes no progress is a full disk.
      fail("The download file could not be written", written < 0 ? errno : ENOSPC);
      return false;
    }
    // A short write goes on with the rest: 4 of 10 bytes written leaves 6.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::filesystem::path DownloadFile::handOver() {
  if (fd_ < 0) return {};
  int fd = fd_;
  // Cleared before closing, so the destructor does not close the descriptor again.
  fd_ = -1;
  if (::close(fd) != 0) {
    failure_ = "The download file could not be written: " + std::string(std::strerror(errno));
    ::unlink(path_.c_str());
    path_.clear();
    return {};
  }
  return std::exchange(path_, {});
}

void DownloadFile::fail(const std::string& what, int errorNumber) {
  failure_ = what + ": " + std::strerror(errorNumber);
  discard();
}

void DownloadFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
  }
}

}  // namespace vx
