#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

// The whole content of a file; a failure to open or read throws
// std::system_error with the file system's error.
std::string fileContents(const std::filesystem::path& path);
// The rest of an open file; `path` only names it in the failure. With
// `maxBytes`, a file longer than that fails (EFBIG) once the bound is passed,
// without reading the rest: a device in a file's place never ends.
std::string fileContents(int fd, const std::filesystem::path& path,
                         std::optional<std::size_t> maxBytes = std::nullopt);

// Writes all of `bytes` to `fd`, going on after interrupted and partial
// writes. The count that reached the file: fewer when a write failed, errno
// then saying why (ENOSPC for a write that took nothing without an error).
std::size_t writeFully(int fd, std::string_view bytes);

}  // namespace vx::platform
