#pragma once

#include <exception>
#include <optional>
#include <string>

#include "Common/Server/Errors/PlatformError.h"
#include "Common/Server/Http/HttpResponse.h"

namespace vx {

// A failure of the HTTP layer. A status that the target does not accept keeps
// the reply; a transport failure keeps the error beneath it.
class HttpError : public std::exception {
 public:
  enum class Kind {
    statusCode,      // the server answered with a status the target rejects
    underlying,      // the transport failed (connection, TLS, time-out, cancel)
    requestMapping,  // the request could not be built
    stringMapping,   // the reply's body is no UTF-8 text; keeps the reply
  };

  static HttpError status(HttpResponse response);
  static HttpError transport(PlatformError error, std::string url);
  static HttpError requestMapping(std::string description);
  static HttpError stringMapping(HttpResponse response);

  Kind kind() const { return kind_; }
  const std::optional<HttpResponse>& response() const { return response_; }
  const std::optional<PlatformError>& underlying() const { return underlying_; }
  const std::string& url() const { return url_; }
  // True for a request that was cancelled: such a request is final.
  bool isCancelled() const;
  const std::string& localizedDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }
  // Every nested field, for the failure log; secrets are redacted.
  std::string dump() const;

 private:
  Kind kind_ = Kind::underlying;
  std::optional<HttpResponse> response_;
  std::optional<PlatformError> underlying_;
  std::string url_;
  std::string description_;
};

}  // namespace vx
