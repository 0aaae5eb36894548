#include "Common/Server/Upload/UploadFileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

namespace vx {

UploadFileHandle::UploadFileHandle(const std::filesystem::path& path) {
  // Without waiting: a named pipe in the file's place would hold this
  // coroutine thread, and the upload's queue slot, until somebody wrote to it.
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
  }
  struct stat info {};
  const int error = ::fstat(fd_, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    ::close(fd_);
    fd_ = -1;
    throw std::system_error(error, std::generic_category(),
                            "Cannot upload " + path.string() + ", which is no regular file");
  }
}

UploadFileHandle::~UploadFileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

void UploadFileHandle::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    throw std::system_error(EINVAL, std::generic_category(), "Cannot seek");
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw std::system_error(errno, std::generic_category(), "Cannot seek");
  }
}

}  // namespace vx
