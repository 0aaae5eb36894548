/*
 * Sends calls to method paths that the server does not serve and checks that each ends with
 * UNIMPLEMENTED and a message quoting the path exactly as sent. The paths go through callPath as
 * raw strings because a generated stub can only name methods that exist. No reply message is
 * passed, as none is expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "Backend/Handlers/UnknownMethodService.h"
#include "stelvo_domains.pb.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace {

class UnknownMethodServiceTest : public ::testing::TestWithParam<const char*> {
 protected:
  vx::test::DispatchServer server_;
};

// A method is found only by its exact name, and only in its own service.
TEST_P(UnknownMethodServiceTest, UnknownPathEndsWithUnimplementedAndItsFullPath) {
  ASSERT_TRUE(server_.started());
  const std::string path = GetParam();
  // A filled-in GetDomains request, so the near misses of that name differ from a proper call in
  // their path alone.
  GetDomainsParams request;
  request.set_withnew(true);
  const grpc::Status status = server_.callPath(path, request, nullptr);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
  EXPECT_EQ(status.error_message(), "'" + path + "' is not implemented");
}

INSTANTIATE_TEST_SUITE_P(Paths, UnknownMethodServiceTest,
                         ::testing::Values("/Stelvo/getDomains", "/StelvoMac/GetDomains",
                                           "/Nope/Nothing", "/Stelvo/GetDomains ", "/Stelvo/",
                                           "/RpcProvider/Version"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names cannot show a trailing space or slash, so words are added:
                           // "/Stelvo/" becomes "/Stelvo/no method" before testCaseName turns it
                           // into a name.
                           std::string path = info.param;
                           if (path.ends_with(' ')) path += "trailing space";
                           if (path.ends_with('/')) path += "no method";
                           return vx::test::testCaseName(path);
                         });

TEST(UnknownMethodServiceSequenceTest, ServesManyCallsOnOneChannel) {
  vx::test::DispatchServer server;
  ASSERT_TRUE(server.started());
  for (int i = 0; i < 20; ++i) {
    // Each call has its own path, Missing0 to Missing19, so a message left from an earlier call
    // would not match.
    const std::string path = "/Stelvo/Missing" + std::to_string(i);
    const grpc::Status status = server.callPath(path, EmptyParams(), nullptr);
    ASSERT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    ASSERT_EQ(status.error_message(), "'" + path + "' is not implemented");
  }
}

}  // namespace
