#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Utilities/ContinuationWaiters.h"
#include "stelvo_auth.pb.h"
#include "stelvo_server_info.pb.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

// Methods the backend declares but never serves: each fails at once with its
// own message.
struct RefusedCase {
  const char* path;
  const char* message;
};

class RefusedMethodTest : public ::testing::TestWithParam<RefusedCase> {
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
    ::testing::Values(RefusedCase{"/Stelvo/DriverIsAvailable", "driverIsAvailable not implemented"},
                      RefusedCase{"/Stelvo/GetUserAgent", "getUserAgent not implemented"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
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

// Version answers 1 only to 1; the test mode follows the process's flag.
TEST(VersionTest, AnswersOneOnlyForOneWithTheTestModeAndNoLogPath) {
  vx::test::DispatchServer server;
  ASSERT_TRUE(server.started());
  for (const bool testMode : {false, true}) {
    vx::setTestMode(testMode);
    for (const int asked : {1, 0, 2, -1, 1000}) {
      VersionParams request;
      request.set_version(asked);
      VersionResult reply;
      ASSERT_TRUE(server.callPath("/Stelvo/Version", request, &reply).ok());
      EXPECT_EQ(reply.version(), asked == 1 ? 1 : 0) << asked;
      EXPECT_EQ(reply.testmode(), testMode);
      EXPECT_EQ(reply.logpath(), "");
    }
  }
  vx::setTestMode(false);
}

// Each wakes its waiters even when nobody waits: a later wait with the old
// generation returns at once.
struct WakeUpCase {
  const char* method;
  const std::shared_ptr<vx::ContinuationWaiters>& (*waiters)();
};

class WakeUpMethodTest : public ::testing::TestWithParam<WakeUpCase> {};

TEST_P(WakeUpMethodTest, AnswersAnEmptyReplyAndBumpsItsWaiters) {
  vx::test::DispatchServer server;
  const auto& waiters = GetParam().waiters();
  const auto before = waiters->generation();
  EmptyResult reply;
  ASSERT_TRUE(
      server.callPath(std::string("/Stelvo/") + GetParam().method, EmptyParams(), &reply).ok());
  EXPECT_EQ(waiters->generation(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Stelvo, WakeUpMethodTest,
    ::testing::Values(WakeUpCase{"RetryStartESClient", vx::fullDiskAccessRetryWaiters},
                      WakeUpCase{"UpdateLogInformation", vx::updateLogInformationWaiters}),
    [](const ::testing::TestParamInfo<WakeUpCase>& info) {
      return std::string(info.param.method);
    });

TEST(SignalLogoutTest, RemovesTheOtherProcessesLogFoldersOnly) {
  vx::test::TemporaryFolder folder;
  const vx::test::ScopedEnvironment container("CORVEXA_CONTAINER_DIR", folder.path().string());
  const auto logs = folder.path() / "Logs";
  for (const char* name : {"Vaultrix", "Provider", "Info", "CorvexaQuorle"}) {
    std::filesystem::create_directories(logs / name / "old");
    std::ofstream(logs / name / "old" / "a.log") << "line";
  }
  vx::test::DispatchServer server;
  EmptyResult reply;
  ASSERT_TRUE(server.callPath("/Stelvo/SignalLogout", EmptyParams(), &reply).ok());
  for (const char* name : {"Vaultrix", "Provider", "Info"}) {
    EXPECT_FALSE(std::filesystem::exists(logs / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(logs / "CorvexaQuorle" / "old" / "a.log"));
  // Nothing left to remove is no failure.
  EXPECT_TRUE(server.callPath("/Stelvo/SignalLogout", EmptyParams(), &reply).ok());
}

TEST(SignalLogoutTest, WithoutAContainerEndsWith13) {
  vx::test::TemporaryFolder folder;
  std::ofstream(folder.path() / "file") << "not a folder";
  const vx::test::ScopedEnvironment container("CORVEXA_CONTAINER_DIR",
                                              (folder.path() / "file" / "container").string());
  std::string refusal;
  try {
    vx::Service::deleteLogFolders();
  } catch (const std::exception& error) {
    refusal = error.what();
  }
  ASSERT_FALSE(refusal.empty());
  vx::test::DispatchServer server;
  EmptyResult reply;
  const grpc::Status status = server.callPath("/Stelvo/SignalLogout", EmptyParams(), &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), refusal) << "the service core's text, unchanged";
}

// A request whose bytes do not decode gets a failed status, and the server
// goes on serving.
TEST(UndecodableRequestTest, GetsAStatusAndTheServerKeepsServing) {
  vx::test::DispatchServer server;
  EmptyResult reply;
  const grpc::Status status =
      server.callPathWithBytes("/Stelvo/SetSettings", std::string("\x0a\xff\xff\xff", 4), &reply);
  // gRPC refuses it before any handler runs.
  EXPECT_FALSE(status.ok());
  VersionParams request;
  request.set_version(1);
  VersionResult version;
  ASSERT_TRUE(server.callPath("/Stelvo/Version", request, &version).ok());
  EXPECT_EQ(version.version(), 1);
}

}  // namespace
