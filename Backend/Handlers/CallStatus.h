#pragma once

#include <grpcpp/grpcpp.h>

#include <exception>
#include <string>

namespace vx {

// The statuses a Stelvo handler answers besides OK.

// Status 12 (unimplemented): the method or path is not served by this
// backend; retrying the same call cannot succeed.
grpc::Status notImplemented(std::string message);

// Status 13 (internal): the operation failed; the message says why. A retry
// may succeed once its cause is gone (a server reachable again, a domain
// given); the same request against the same state fails again.
grpc::Status internalError(std::string message);

// Status 13 with the failure's plain rendering (PlainRendering.h): a server
// error's case and values ("NonRetryableError(desc: \"...\")"), any other
// error its own text; a CallStatusError's own status unchanged.
grpc::Status failureStatus(const std::exception_ptr& failure);

}  // namespace vx
