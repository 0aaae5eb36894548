/*
 * Creates and ages out a download folder below the app group container. Both methods work out the
 * path afresh through folderPath() and share no state. They part ways on a missing container:
 * make() throws, while prune() returns. Pruning judges an entry by its file type, its modification
 * time and the caller's list of paths still needed.
 */
#include "Backend/AutoUpdate/UpdateDownloadFolder.h"

#include <sys/stat.h>

#include <algorithm>

#include "Common/Server/Errors/CustomError.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

std::optional<std::filesystem::path> folderPath() {
  auto container = Constants::appGroupContainerURL();
  if (!container) return std::nullopt;
  return *container / "UpdateDownloads";
}

std::chrono::system_clock::time_point modificationTime(const struct stat& info) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) +
          std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

}  // namespace

std::filesystem::path UpdateDownloadFolder::make() {
  auto folder = folderPath();
  if (!folder) throw CustomError("No AppDir");
  std::filesystem::create_directories(*folder);
  // create_directories leaves the mode of an existing folder alone, so the mode is set on each
  // call.
  std::filesystem::permissions(*folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  return *folder;
}

void UpdateDownloadFolder::prune(std::chrono::system_clock::time_point now,
                                 const std::vector<std::filesystem::path>& kept) {
  auto folder = folderPath();
  if (!folder) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
    struct stat info {};
    // Only plain files of ours; a link is never followed.
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A file exactly 72 hours old goes; one dated after `now` has a negative age and stays.
    if (now - modificationTime(info) < maximumAge) continue;
    // Paths compare by their spelling, unresolved, so `kept` must name files as the folder path
    // joined with the file name.
    if (std::find(kept.begin(), kept.end(), entry.path()) != kept.end()) continue;
    std::error_code removal;
    std::filesystem::remove(entry.path(), removal);
    if (removal) {
      logDebug("Could not remove old update download " + entry.path().string() + ": " +
               errorDescription(removal));
    }
  }
}

}  // namespace vx
