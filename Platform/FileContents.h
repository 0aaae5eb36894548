#pragma once

#include <filesystem>
#include <string>

namespace vx::platform {

// The whole content of a file; a failure to open or read throws
// std::system_error with the file system's error.
std::string fileContents(const std::filesystem::path& path);
// The rest of an open file; `path` only names it in the failure.
std::string fileContents(int fd, const std::filesystem::path& path);

}  // namespace vx::platform
