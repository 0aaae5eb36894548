#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace vx {

// Writes the file so that a reader sees either the whole new content or what
// was there before: the bytes go to a temporary file of a unique name in the
// same folder, which then replaces the target. Two writers of one target
// never share a temporary file; the last rename wins. Throws std::system_error
// naming the file; no temporary file is left behind.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

}  // namespace vx
