#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// One reply of the server: status, every header line in arrival order (lines
// of one name stay separate) and the body.
struct HttpResponse {
  long statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The URL that answered (after redirects).
  std::string url;
  // The file that holds the body of a download (then `body` stays empty); the
  // caller owns it.
  std::optional<std::filesystem::path> bodyFile;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> headerValue(const std::string& name) const;
  std::vector<std::string> headerValues(const std::string& name) const;
};

}  // namespace vx
