#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace vx {

// True for an entry of the folder that the archive is to leave out, given its
// path as found inside the folder.
using ArchiveExclusion = std::function<bool(const std::filesystem::path&)>;

// Zip archives of folders, as the platform's file coordination hands them out
// for uploading. An archive holds the folder under its own name with its
// subfolders and regular files; links and other entries are left out, never
// followed. Files are streamed from disk while the archive is written, so
// memory does not grow with the folder.
class FolderArchiver {
 public:
  // Writes the archive of `folder` to the new file `archive`; throws
  // std::runtime_error when it cannot, and leaves no archive then.
  static void write(const std::filesystem::path& folder, const std::filesystem::path& archive,
                    const ArchiveExclusion& leavesOut = {});

  // Writes the archive of `folder` to a temporary file in `temporaryFolder`
  // and calls `accessor` with its path; the temporary file is gone when this
  // returns. False, without a call, when the archive could not be written.
  static bool readForUploading(const std::filesystem::path& folder,
                               const std::filesystem::path& temporaryFolder,
                               const std::function<void(const std::filesystem::path&)>& accessor,
                               const ArchiveExclusion& leavesOut = {});

  // For the orderly stop of the process: ends the archives being written and
  // refuses new ones, and waits up to `wait` for those under way to remove
  // their temporary files, which would otherwise stay in the container.
  static void stopWriting(std::chrono::milliseconds wait);
};

}  // namespace vx
