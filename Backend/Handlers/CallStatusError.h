#pragma once

#include <grpcpp/support/status.h>

#include <stdexcept>
#include <utility>

namespace vx {

// A failure whose status a handler hands on to its caller exactly as it came,
// code and message, such as a File Provider extension's answer to a call the
// caller asked for.
class CallStatusError : public std::runtime_error {
 public:
  explicit CallStatusError(grpc::Status status)
      : std::runtime_error(status.error_message()), status_(std::move(status)) {}

  const grpc::Status& status() const { return status_; }

 private:
  grpc::Status status_;
};

}  // namespace vx
