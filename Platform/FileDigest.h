#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace vx::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) over the whole file, read in chunks, so a file of any
// size costs one buffer of memory. A failure to read throws std::system_error.
// Blocks while it reads: run it off the coroutine threads.
Sha256Digest sha256OfFile(const std::filesystem::path& path);

}  // namespace vx::platform
