#pragma once

#include <exception>
#include <optional>
#include <string>

#include "Common/Server/SecretMask.h"

namespace vx {

// What the frame of a sharing method knows of it besides its body: the prefix
// of its failure line and the secrets that neither that line nor the status
// message may show.
class SharingMethod {
 public:
  // `prefix` ends in a colon and a blank ("getShareForPath failed: "). The failure line
  // names the handler that made the method as its place (the builtins, as in SharingCall).
  explicit SharingMethod(std::string prefix, const char* function = __builtin_FUNCTION(),
                         const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : prefix_(std::move(prefix)), function_(function), file_(file), line_(line) {}

  // A password the request carries; a server's refusal may echo it.
  SharingMethod& hiding(const std::optional<std::string>& secret);
  // The server's own message of a failed reply may be the password the method
  // asked for.
  SharingMethod& hidingServerMessage();

  // Writes the one failure line (the prefix and the failure's localized
  // description) and returns the failure the call answers with: a message
  // error whose text is the failure's plain description. Both texts are masked.
  std::exception_ptr failed(const std::exception_ptr& failure) const;

 private:
  std::string shown(std::string text) const;

  std::string prefix_;
  const char* function_;
  const char* file_;
  int line_;
  SecretMask secrets_;
  bool serverMessageIsSecret_ = false;
};

}  // namespace vx
