#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vx::platform {

// The whole content of a file; a failure to open or read throws
// std::system_error with the file system's error.
std::string fileContents(const std::filesystem::path& path);
// The rest of an open file; `path` only names it in the failure. With
// `maxBytes`, a file longer than that fails (EFBIG) once the bound is passed,
// without reading the rest: a device in a file's place never ends.
std::string fileContents(int fd, const std::filesystem::path& path,
                         std::optional<std::size_t> maxBytes = std::nullopt);

}  // namespace vx::platform
