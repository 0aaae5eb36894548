/*
 * Turns a gRPC status into one line of text, using its numeric code as the index into a table of
 * names.
 */
#include "rpc/GrpcStatusText.h"

#include <array>
#include <string_view>

namespace vx {

namespace {

// The names of the codes as the gRPC protocol spells them, by code.
constexpr std::array<std::string_view, 17> codeNames = {
    "OK",
    "CANCELLED",
    "UNKNOWN",
    "INVALID_ARGUMENT",
    "DEADLINE_EXCEEDED",
    "NOT_FOUND",
    "ALREADY_EXISTS",
    "PERMISSION_DENIED",
    "RESOURCE_EXHAUSTED",
    "FAILED_PRECONDITION",
    "ABORTED",
    "OUT_OF_RANGE",
    "UNIMPLEMENTED",
    "INTERNAL",
    "UNAVAILABLE",
    "DATA_LOSS",
    "UNAUTHENTICATED",
};

}  // namespace

std::string grpcStatusText(const grpc::Status& status) {
  const int code = static_cast<int>(status.error_code());
  // The range is checked before the table is indexed, as a status can hold a number outside it: 14
  // gives "UNAVAILABLE (14): ", while 42 gives "CODE (42): ".
  const std::string_view name = code >= 0 && code < static_cast<int>(codeNames.size())
                                    ? codeNames[static_cast<std::size_t>(code)]
                                    : std::string_view("CODE");
  return std::string(name) + " (" + std::to_string(code) + "): " + status.error_message();
}

}  // namespace vx
