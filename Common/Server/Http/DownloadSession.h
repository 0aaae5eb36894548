#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "Common/Server/Http/HttpProvider.h"

namespace vx {

// The process's shared download facility: a plain GET of a URL into a new
// private file of a folder, on a session of its own with the default time
// limit (60 s without progress) and the system's proxy settings, and none of
// a REST client's cookies, headers or proxy. The reply's status is not
// examined: whatever body arrives is the file.
class DownloadSession {
 public:
  static const DownloadSession& shared();

  // The file holding the body, which the caller then owns. A failed or
  // cancelled transfer throws HttpError and leaves no file, and so does a
  // body longer than `maxBytes` once decoded, when that is given.
  boost::asio::awaitable<std::filesystem::path> download(
      std::string url, std::filesystem::path folder,
      std::optional<std::size_t> maxBytes = std::nullopt) const;

 private:
  DownloadSession();

  HttpProvider provider_;
};

}  // namespace vx
