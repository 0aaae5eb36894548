#pragma once

#include <filesystem>
#include <string>

namespace vx {

// The file that one download writes its body into: made with a name of its
// own (mode 0600) in the download's folder, and removed again unless the
// finished download hands it over. Used by the transfer thread only.
class DownloadFile {
 public:
  explicit DownloadFile(const std::filesystem::path& folder);
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // False once writing failed (making the file included); `failure()` says why.
  bool write(const char* data, std::size_t size);
  // Closes the complete file and gives it up; empty after a failure, which
  // removes the file.
  std::filesystem::path handOver();
  const std::string& failure() const { return failure_; }

 private:
  void fail(const std::string& what, int errorNumber);
  void discard();

  int fd_ = -1;
  std::filesystem::path path_;
  std::string failure_;
};

}  // namespace vx
