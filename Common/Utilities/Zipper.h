#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "Common/Utilities/FolderArchiver.h"

namespace vx {

// Packs a folder into one zip archive at a chosen place, for the upload of the
// logs.
class Zipper {
 public:
  // Puts the archive of the folder at `archiveURL`/`archiveFileName` and
  // returns its size in bytes; 0 when no archive was made. A file already at
  // that path stays as it was. The archive is written beside its place (or
  // beside the folder when that place lies inside it) and moved there
  // without replacing anything. Entries that `leavesOut` names are not
  // packed. Never throws.
  static std::uint64_t archiveFolder(const std::filesystem::path& folderURL,
                                     const std::filesystem::path& archiveURL,
                                     const std::string& archiveFileName,
                                     const ArchiveExclusion& leavesOut = {}) noexcept;
};

}  // namespace vx
