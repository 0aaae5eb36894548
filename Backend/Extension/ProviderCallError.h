#pragma once

#include <grpcpp/support/status.h>

#include <stdexcept>

namespace vx {

// A call to a domain's File Provider extension that ended with a status other
// than OK. The status is the extension's (or the runtime's, when nothing
// answered) and is handed on unchanged; its text is the error's description.
// UNAVAILABLE: the extension is not running, a later operation may succeed;
// any other code is the extension's answer to this request.
class ProviderCallError : public std::runtime_error {
 public:
  explicit ProviderCallError(grpc::Status status);

  const grpc::Status& status() const { return status_; }

 private:
  grpc::Status status_;
};

}  // namespace vx
