#pragma once

#include <string>

#include "Common/Server/Http/HttpRequest.h"

namespace vx {

// The user-feedback web form on the feedback host (not the file server): a
// form-encoded POST of e-mail, message and version. Every status completes it
// as a reply; only transport failures are errors.
struct FeedbackTarget {
  std::string email;
  std::string message;
  std::string version;

  static FeedbackTarget send(std::string email, std::string message, std::string version);

  static std::string baseURL();
  static std::string path();
  HttpRequest toRequest() const;
};

}  // namespace vx
