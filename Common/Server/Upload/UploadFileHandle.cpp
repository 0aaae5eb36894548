#include "Common/Server/Upload/UploadFileHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

namespace vx {

UploadFileHandle::UploadFileHandle(const std::filesystem::path& path) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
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
