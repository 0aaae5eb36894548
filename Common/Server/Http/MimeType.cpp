/*
 * Looks file extensions up in a map read from /etc/mime.types on the first call and kept for the
 * life of the process. Keys and queries are both lower-cased, so "JPG" and "jpg" find the same
 * entry.
 */
#include "Common/Server/Http/MimeType.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace vx {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

const std::map<std::string, std::string>& table() {
  static const std::map<std::string, std::string> types = [] {
    std::map<std::string, std::string> read;
    // When the file cannot be opened, the loop reads nothing and every lookup gives the default
    // type.
    std::ifstream file("/etc/mime.types");
    for (std::string line; std::getline(file, line);) {
      if (line.empty() || line.front() == '#') continue;
      std::istringstream fields(line);
      std::string type;
      fields >> type;
      // emplace keeps the first type listed for an extension; a type without extensions adds
      // nothing.
      for (std::string extension; fields >> extension;) read.emplace(lower(extension), type);
    }
    return read;
  }();
  return types;
}

}  // namespace

std::string mimeType(const std::string& pathExtension) {
  auto found = table().find(lower(pathExtension));
  return found == table().end() ? "application/octet-stream" : found->second;
}

}  // namespace vx
