#include "Backend/Extension/ProviderCallError.h"

#include <utility>

#include "rpc/GrpcStatusText.h"

namespace vx {

ProviderCallError::ProviderCallError(grpc::Status status)
    : std::runtime_error(grpcStatusText(status)), status_(std::move(status)) {}

}  // namespace vx
