#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A link to a File Provider extension that could not be opened for a reason
// of the backend's own, carried as its message ("Provider unix domain socket
// not found", "gRPC event loop group not started", "Wrong version"). Retrying
// helps only once the domain is mounted, the server runs or the extension is
// updated.
class ProviderLinkError : public std::runtime_error {
 public:
  explicit ProviderLinkError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vx
