#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Server/Http/HttpMethod.h"
#include "Common/Server/Upload/UploadSource.h"

namespace vx {

// One part of a multipart body.
struct MultipartPart {
  std::string name;
  std::string fileName;
  std::optional<std::string> mimeType;
  UploadSource source;
};

// Which statuses complete a request as a reply; every other one is a failure
// that carries the reply.
enum class StatusValidation { successCodes, none };

// A request as the transport sends it: the URL with its query, the method,
// header lines and the body.
struct HttpRequest {
  std::string url;
  HttpMethod method = HttpMethod::get;
  std::vector<std::pair<std::string, std::string>> headers;
  // A form-encoded body (POST), absent for a bare request.
  std::optional<std::string> formBody;
  std::optional<MultipartPart> multipart;
  StatusValidation validation = StatusValidation::successCodes;
  // Set for a download: the body goes into a new private file (mode 0600) in
  // this folder, never whole into memory, and the reply names the file. A
  // failed transfer leaves no file behind.
  std::optional<std::filesystem::path> downloadFolder;
  // For a download that is read whole once it is down: the most its body may
  // hold once decoded; a longer one fails as a reply larger than the bound.
  std::optional<std::size_t> maxDownloadBytes;
};

}  // namespace vx
