/*
 * Tracks a pass's downloaded files and deletes those still listed on destruction, ignoring errors.
 */
#include "Backend/AutoUpdate/PassDownloads.h"

namespace vx {

PassDownloads::~PassDownloads() {
  for (const auto& file : files_) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

// The returned reference lasts only until the next add or handOver.
const std::filesystem::path& PassDownloads::add(std::filesystem::path file) {
  files_.push_back(std::move(file));
  return files_.back();
}

}  // namespace vx
