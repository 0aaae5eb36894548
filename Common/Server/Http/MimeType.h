#pragma once

#include <string>

namespace vx {

// The MIME type of a file-name extension from the system's table
// (/etc/mime.types); "application/octet-stream" when it knows none.
std::string mimeType(const std::string& pathExtension);

}  // namespace vx
