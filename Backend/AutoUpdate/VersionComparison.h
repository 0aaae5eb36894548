#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {

// Where one version stands relative to another.
enum class VersionOrder { lower, same, higher };

// A free-text version (23.253.3, v2.1, 1.10-beta) read as its dot-separated
// numbers: "v" and "V" stripped from both ends first, then whitespace; empty
// pieces dropped; a piece that is no signed decimal fitting 64 bits counts 0.
// Never fails.
std::vector<std::int64_t> versionComponents(std::string_view version);

// The position of `a` relative to `b`, the shorter list padded with zeros, so
// 1.2 and 1.2.0.0 are the same.
VersionOrder compareVersions(std::string_view a, std::string_view b);

}  // namespace vx
