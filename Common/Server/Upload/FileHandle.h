#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace vx {

// An open file descriptor, closed with the handle.
class FileHandle {
 public:
  explicit FileHandle(int fileDescriptor) : fileDescriptor_(fileDescriptor) {}
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int fileDescriptor() const { return fileDescriptor_; }
  // Moves the read position; throws std::system_error when the system refuses.
  void seek(std::uint64_t offset);

 private:
  int fileDescriptor_;
};

// A handle for reading the file; throws std::system_error (a missing file, no
// permission) when it cannot be opened.
std::shared_ptr<FileHandle> makeFileHandleForReading(const std::filesystem::path& path);

}  // namespace vx
