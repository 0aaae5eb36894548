#pragma once

#include <filesystem>
#include <vector>

namespace vx {

// The files that one update-check pass downloaded. A pass that hands nothing
// over leaves none of them behind: they are removed when the pass ends, by
// failure, cancellation or a version that is not newer, unless handed over.
class PassDownloads {
 public:
  PassDownloads() = default;
  ~PassDownloads();
  PassDownloads(const PassDownloads&) = delete;
  PassDownloads& operator=(const PassDownloads&) = delete;

  const std::filesystem::path& add(std::filesystem::path file);
  // The files now belong to whoever they were handed to.
  void handOver() { files_.clear(); }

 private:
  std::vector<std::filesystem::path> files_;
};

}  // namespace vx
