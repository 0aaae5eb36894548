#include "Common/Server/Upload/FileHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vx {

FileHandle::~FileHandle() {
  ::close(fileDescriptor_);
}

void FileHandle::seek(std::uint64_t offset) {
  if (::lseek(fileDescriptor_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot seek in the file");
  }
}

std::shared_ptr<FileHandle> makeFileHandleForReading(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  }
  return std::make_shared<FileHandle>(fd);
}

}  // namespace vx
