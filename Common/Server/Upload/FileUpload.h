#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Common/Server/Upload/UploadChunk.h"
#include "Platform/Progress.h"

namespace vx {

// What one upload sends: a local file (from `offset` on) into a server folder.
struct FileUpload {
  std::filesystem::path fileURL;
  // The name on the server; the last component of fileURL when absent.
  std::optional<std::string> filename;
  std::string targetPath;
  // Sent as the file's date.
  std::string lastModified;
  std::uint64_t offset = 0;
  bool overwrite = false;
  std::optional<std::int64_t> iflastmodified;
  bool nofileoverwrite = false;
  // Updated as bytes go out; cancelling it cancels the running request.
  std::shared_ptr<platform::Progress> progress = std::make_shared<platform::Progress>();
  std::uint64_t filesize = 0;
  std::uint64_t chunkSize = UploadChunk::defaultSize;
};

}  // namespace vx
