#include "Backend/Handlers/CallStatus.h"

#include <utility>

#include "Common/Server/Errors/ServerError.h"
#include "Common/Utilities/Log.h"

namespace vx {

grpc::Status notImplemented(std::string message) {
  return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, std::move(message));
}

grpc::Status internalError(std::string message) {
  return grpc::Status(grpc::StatusCode::INTERNAL, std::move(message));
}

std::string plainDescription(const std::exception_ptr& failure) {
  try {
    if (failure) {
      std::rethrow_exception(failure);
    }
  } catch (const ServerError& error) {
    return error.plainRendering();
  } catch (...) {
  }
  return errorDescription(failure);
}

grpc::Status failureStatus(const std::exception_ptr& failure) {
  return internalError(plainDescription(failure));
}

}  // namespace vx
