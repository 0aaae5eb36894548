#pragma once

#include <grpcpp/grpcpp.h>

#include <filesystem>
#include <string>

namespace vx::test {

// Calls a method path on the backend's socket with an empty request and
// returns the call's final status.
grpc::Status callMethod(const std::filesystem::path& socketPath, const std::string& methodPath);

}  // namespace vx::test
