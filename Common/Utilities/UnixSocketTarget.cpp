#include "Common/Utilities/UnixSocketTarget.h"

namespace vx {

std::string unixSocketTarget(const std::filesystem::path& socketPath) {
  const std::string& path = socketPath.native();
  std::string target = "unix:";
  target.reserve(target.size() + path.size());
  for (const char c : path) {
    if (c == '%') {
      target += "%25";
    } else {
      target += c;
    }
  }
  return target;
}

}  // namespace vx
