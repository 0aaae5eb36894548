#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace vx {

// "<container>/UpdateDownloads": the update check's own temporary folder,
// private to the user. Like a system temporary folder it is pruned: a file
// unmodified for three days goes, unless it is still handed over.
class UpdateDownloadFolder {
 public:
  static constexpr std::chrono::hours maximumAge{72};

  // The folder, made (mode 0700) when missing; "No AppDir" without a container.
  static std::filesystem::path make();
  // Removes the regular files of the folder older than maximumAge at `now`,
  // except those in `kept`. A missing folder or container has nothing to prune;
  // a file that cannot be removed stays for the next time.
  static void prune(std::chrono::system_clock::time_point now,
                    const std::vector<std::filesystem::path>& kept);
};

}  // namespace vx
