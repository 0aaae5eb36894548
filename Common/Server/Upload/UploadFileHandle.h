#pragma once

#include <cstdint>
#include <filesystem>

namespace vx {

// A local file open for reading during an upload; closed with the last
// reference to it.
class UploadFileHandle {
 public:
  // Throws std::system_error when the file cannot be opened.
  explicit UploadFileHandle(const std::filesystem::path& path);
  ~UploadFileHandle();
  UploadFileHandle(const UploadFileHandle&) = delete;
  UploadFileHandle& operator=(const UploadFileHandle&) = delete;

  int fileDescriptor() const { return fd_; }
  // Throws std::system_error when the position cannot be set.
  void seek(std::uint64_t offset);

 private:
  int fd_ = -1;
};

}  // namespace vx
