#include "Platform/FileURL.h"

namespace vx::platform {
namespace {

bool keptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string fileURLString(const std::filesystem::path& absolutePath) {
  static const char* digits = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : absolutePath.string()) {
    if (keptAsIs(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += digits[c >> 4];
      url += digits[c & 15];
    }
  }
  return url;
}

}  // namespace vx::platform
