#pragma once

#include <filesystem>
#include <string>

namespace vx::platform {

// The absolute-URL text of a file: "file://" and the absolute path with every
// byte but the unreserved characters and "/" percent-encoded, so a space is
// "%20" and decoding gives the path back.
std::string fileURLString(const std::filesystem::path& absolutePath);

}  // namespace vx::platform
