#include "Common/Utilities/Zipper.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

#include "Common/Utilities/FolderArchiver.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto [folderEnd, pathAt] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderEnd == folder.end();
}

// The send-logs command puts the archive into the very folder it packs: the
// archive being written must not become one of its own entries. Beside the
// archive's place the final move stays on one file system.
std::filesystem::path temporaryFolderFor(const std::filesystem::path& folder,
                                         const std::filesystem::path& archiveFolder) {
  std::error_code error;
  const auto folderPath = std::filesystem::weakly_canonical(folder, error);
  if (error) return folder.parent_path();
  const auto target = std::filesystem::weakly_canonical(archiveFolder, error);
  if (!error && std::filesystem::is_directory(target, error) && !isInside(target, folderPath)) {
    return target;
  }
  return folderPath.parent_path();
}

void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  // A file system without the no-replace rename: a hard link refuses an
  // existing target in the same way.
  if (error == EINVAL && ::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return;
  }
  if (error == EINVAL) error = errno;
  throw std::system_error(error, std::generic_category(),
                          "The archive could not be moved to " + to.string());
}

}  // namespace

std::uint64_t Zipper::archiveFolder(const std::filesystem::path& folderURL,
                                    const std::filesystem::path& archiveURL,
                                    const std::string& archiveFileName,
                                    const ArchiveExclusion& leavesOut) noexcept {
  std::uint64_t result = 0;
  const auto accessor = [&](const std::filesystem::path& temporaryArchive) {
    try {
      const auto target = archiveURL / archiveFileName;
      moveWithoutReplacing(temporaryArchive, target);
      result = std::filesystem::file_size(target);
    } catch (const std::exception& error) {
      logWarning("Problem with zipping the logs. " + errorDescription(error));
    }
  };
  try {
    FolderArchiver::readForUploading(folderURL, temporaryFolderFor(folderURL, archiveURL), accessor,
                                     leavesOut);
  } catch (...) {
    // A coordinated read that fails leaves the result at 0 without a line.
  }
  return result;
}

}  // namespace vx
