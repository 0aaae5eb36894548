#include <gtest/gtest.h>

#include <string>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "stelvo_server_info.pb.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace {

// Methods the backend declares but never serves: each fails at once with its
// own message.
struct RefusedCase {
  const char* path;
  const char* message;
};

class RefusedMethodTest : public testing::TestWithParam<RefusedCase> {
 protected:
  vx::test::DispatchServer server_;
};

TEST_P(RefusedMethodTest, FailsWithUnimplementedAndItsOwnMessage) {
  ASSERT_TRUE(server_.started());
  const grpc::Status status = server_.callPath(GetParam().path, EmptyParams(), nullptr);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
  EXPECT_EQ(status.error_message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Stelvo, RefusedMethodTest,
    testing::Values(RefusedCase{"/Stelvo/DriverIsAvailable", "driverIsAvailable not implemented"},
                    RefusedCase{"/Stelvo/GetUserAgent", "getUserAgent not implemented"}),
    [](const testing::TestParamInfo<RefusedCase>& info) {
      return vx::test::testCaseName(info.param.path);
    });

TEST(RefusedMethodStubTest, GeneratedClientSeesTheSameRefusal) {
  vx::test::DispatchServer server;
  ASSERT_TRUE(server.started());
  auto stub = Stelvo::NewStub(server.channel());
  grpc::ClientContext context;
  DriverIsAvailableResult reply;
  const grpc::Status status = stub->DriverIsAvailable(&context, EmptyParams(), &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
  EXPECT_EQ(status.error_message(), "driverIsAvailable not implemented");
}

// A method of the service whose handler is not there answers 12 with no text,
// which tells it apart from a path that names no method at all. The two used
// here belong to areas that have no handler in this backend yet.
TEST(UnbuiltMethodTest, UnaryAndStreamingMethodsAnswerUnimplemented) {
  vx::test::DispatchServer server;
  ASSERT_TRUE(server.started());

  const grpc::Status unary =
      server.callPath("/Stelvo/GetUploadForm", GetUploadFormParams(), nullptr);
  EXPECT_EQ(unary.error_code(), grpc::StatusCode::UNIMPLEMENTED);
  EXPECT_EQ(unary.error_message(), "");

  auto stub = StelvoMac::NewStub(server.channel());
  grpc::ClientContext context;
  auto reader = stub->GetUpdateLogInformationStream(&context, EmptyParams());
  EmptyResult message;
  EXPECT_FALSE(reader->Read(&message));
  const grpc::Status streaming = reader->Finish();
  EXPECT_EQ(streaming.error_code(), grpc::StatusCode::UNIMPLEMENTED);
  EXPECT_EQ(streaming.error_message(), "");
}

}  // namespace
