#pragma once

#include <stdexcept>
#include <string>

namespace vx::platform {

// An error of the File Provider framework, with the framework's code.
class FileProviderError : public std::runtime_error {
 public:
  static constexpr int notAuthenticated = -1000;
  static constexpr int pageExpired = -1002;
  static constexpr int serverUnreachable = -1004;
  static constexpr int noSuchItem = -1005;
  static constexpr int providerNotFound = -2001;

  FileProviderError(int code, const std::string& message)
      : std::runtime_error(message), code_(code) {}

  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace vx::platform
