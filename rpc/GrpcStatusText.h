#pragma once

#include <grpcpp/support/status.h>

#include <string>

namespace vx {

// The one text form of a gRPC status in messages and log lines:
// "UNAVAILABLE (14): <message>".
std::string grpcStatusText(const grpc::Status& status);

}  // namespace vx
