#include "Backend/Handlers/CallStatus.h"

#include <utility>

#include "Backend/Handlers/CallStatusError.h"
#include "Common/Server/Errors/PlainRendering.h"
#include "Common/Utilities/Utf8CodePoint.h"

namespace vx {
namespace {

// The message travels in a header, percent-encoded, and a client refuses headers beyond
// its metadata limit (8 KiB unless it sets another); such a header also failed other
// calls on the same connection. A message can repeat what a client or a server sent, so
// one longer than this is cut, at a character boundary, and marked as cut.
constexpr std::size_t maximumMessageBytes = 2048;

std::string bounded(std::string message) {
  if (message.size() <= maximumMessageBytes) return message;
  const std::size_t end = Utf8CodePoint::boundaryAtOrBefore(message, maximumMessageBytes);
  message.resize(end);
  message += "\u2026";
  return message;
}

grpc::Status withMessage(grpc::StatusCode code, std::string message) {
  return grpc::Status(code, bounded(std::move(message)));
}

}  // namespace

grpc::Status notImplemented(std::string message) {
  return withMessage(grpc::StatusCode::UNIMPLEMENTED, std::move(message));
}

grpc::Status internalError(std::string message) {
  return withMessage(grpc::StatusCode::INTERNAL, std::move(message));
}

grpc::Status failureStatus(const std::exception_ptr& failure) {
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const CallStatusError& passedOn) {
      const grpc::Status& status = passedOn.status();
      return grpc::Status(status.error_code(), bounded(status.error_message()),
                          status.error_details());
    } catch (...) {
    }
  }
  return internalError(plainRendering(failure));
}

}  // namespace vx
