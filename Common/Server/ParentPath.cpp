/*
 * Cuts the last component off a path by its length, then the slash before it.
 */
#include "Common/Server/ParentPath.h"

namespace vx {
namespace {

std::string lastPathComponent(const std::string& path) {
  if (path == "/") return "/";
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string parentPath(const std::string& path) {
  std::string last = lastPathComponent(path);
  std::size_t n = path.size() - last.size();
  bool slashBeforeLast = path.size() > last.size() && path[n - 1] == '/';
  // Only one slash goes: "a//b" gives "a/", and "/a/" gives "/a".
  if (slashBeforeLast) n -= 1;
  return path.substr(0, n);
}

}  // namespace vx
