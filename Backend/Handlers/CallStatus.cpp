#include "Backend/Handlers/CallStatus.h"

#include <utility>

#include "Backend/Handlers/CallStatusError.h"
#include "Common/Server/Errors/PlainRendering.h"

namespace vx {

grpc::Status notImplemented(std::string message) {
  return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, std::move(message));
}

grpc::Status internalError(std::string message) {
  return grpc::Status(grpc::StatusCode::INTERNAL, std::move(message));
}

grpc::Status failureStatus(const std::exception_ptr& failure) {
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const CallStatusError& passedOn) {
      return passedOn.status();
    } catch (...) {
    }
  }
  return internalError(plainRendering(failure));
}

}  // namespace vx
