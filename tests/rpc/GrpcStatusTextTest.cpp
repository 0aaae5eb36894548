/*
 * Checks the text made from a gRPC status: the code's name, its number in brackets, then the
 * message, with CODE standing in for a number without a name.
 */
#include <gtest/gtest.h>

#include "rpc/GrpcStatusText.h"

namespace vx {
namespace {

TEST(GrpcStatusTextTest, NamesTheCodeBesideItsNumberAndTheMessage) {
  const struct {
    grpc::StatusCode code;
    const char* message;
    const char* text;
  } cases[] = {
      {grpc::StatusCode::CANCELLED, "gone", "CANCELLED (1): gone"},
      {grpc::StatusCode::INTERNAL, "Watcher removed", "INTERNAL (13): Watcher removed"},
      {grpc::StatusCode::UNAVAILABLE, "", "UNAVAILABLE (14): "},
      {grpc::StatusCode::UNAUTHENTICATED, "who", "UNAUTHENTICATED (16): who"},
      // A code from a newer peer: within the enumeration's range, but unnamed.
      {static_cast<grpc::StatusCode>(20), "new", "CODE (20): new"},
  };
  for (const auto& [code, message, text] : cases) {
    EXPECT_EQ(grpcStatusText(grpc::Status(code, message)), text);
  }
  // The message of an OK status is empty, yet the colon and space remain, as for UNAVAILABLE
  // above.
  EXPECT_EQ(grpcStatusText(grpc::Status::OK), "OK (0): ");
}

}  // namespace
}  // namespace vx
