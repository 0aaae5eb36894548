#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/StelvoBackendFixture.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

using StelvoEndToEndTest = test::StelvoBackendFixture;
using test::setting;
using test::valuesOf;

TEST_F(StelvoEndToEndTest, VersionAnswersOneOnlyForOneInTestMode) {
  for (const int asked : {1, 0, 2}) {
    VersionParams request;
    request.set_version(asked);
    VersionResult reply;
    ASSERT_TRUE(stub_->Version(context().get(), request, &reply).ok());
    EXPECT_EQ(reply.version(), asked == 1 ? 1 : 0);
    EXPECT_TRUE(reply.testmode());
    EXPECT_EQ(reply.logpath(), "");
  }
}

TEST_F(StelvoEndToEndTest, SettingsWrittenOnTheSocketReachTheStreamAndTheReader) {
  GetSettingsParams streamRequest;
  *streamRequest.mutable_domain() = domain_;
  auto streamContext = context();
  auto stream = stub_->GetSettingsStream(streamContext.get(), streamRequest);
  Settings message;
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(valuesOf(message).count(Setting::PROFILENAME), 0u);

  ASSERT_TRUE(setSettings({setting(Setting::PROFILENAME, "user"),
                           setting(Setting::SERVERURL, "https://127.0.0.1:1"),
                           setting(Setting::PASSWORD, "pw")})
                  .ok());
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(valuesOf(message),
            (std::map<Setting::SettingKey, std::string>{{Setting::PROFILENAME, "user"},
                                                        {Setting::SERVERURL, "https://127.0.0.1:1"},
                                                        {Setting::PASSWORD, "pw"}}));

  GetSettingsParams request;
  *request.mutable_domain() = domain_;
  Settings stored;
  ASSERT_TRUE(stub_->GetSettings(context().get(), request, &stored).ok());
  EXPECT_EQ(valuesOf(stored).at(Setting::SERVERURL), "https://127.0.0.1:1");

  streamContext->TryCancel();
  while (stream->Read(&message)) {
  }
  EXPECT_EQ(stream->Finish().error_code(), grpc::StatusCode::CANCELLED);
  EXPECT_TRUE(answersVersion());
}

TEST_F(StelvoEndToEndTest, UndecodableBytesGetAStatusAndTheProcessKeepsServing) {
  grpc::GenericStub generic(channel_);
  auto callContext = context();
  grpc::CompletionQueue queue;
  const std::string garbage("\x0a\xff\xff\xff", 4);
  grpc::Slice slice(garbage);
  grpc::ByteBuffer request(&slice, 1);
  grpc::ByteBuffer response;
  auto call = generic.PrepareUnaryCall(callContext.get(), "/Stelvo/SetSettings", request, &queue);
  call->StartCall();
  grpc::Status status;
  call->Finish(&response, &status, &status);
  void* tag = nullptr;
  bool ok = false;
  ASSERT_TRUE(queue.Next(&tag, &ok));
  queue.Shutdown();
  while (queue.Next(&tag, &ok)) {
  }
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(backend_->running());
  EXPECT_TRUE(answersVersion());
}

TEST_F(StelvoEndToEndTest, SignalLogoutRemovesTheLogFoldersOfTheOtherProcesses) {
  for (const char* name : {"Vaultrix", "Provider"}) {
    std::filesystem::create_directories(container_ / "Logs" / name);
  }
  ASSERT_TRUE(std::filesystem::exists(container_ / "Logs" / "Info" / "VersionInfo.log"));
  EmptyResult reply;
  ASSERT_TRUE(stub_->SignalLogout(context().get(), EmptyParams(), &reply).ok());
  for (const char* name : {"Vaultrix", "Provider", "Info"}) {
    EXPECT_FALSE(std::filesystem::exists(container_ / "Logs" / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(container_ / "Logs" / "CorvexaQuorle"));
}

// An open stream waits for a wake-up that never comes; the orderly stop
// cancels it after its grace time, and the cancel finishes it.
TEST_F(StelvoEndToEndTest, OpenSettingsStreamDoesNotHoldUpTheStop) {
  GetSettingsParams request;
  *request.mutable_domain() = domain_;
  auto streamContext = context();
  auto stream = stub_->GetSettingsStream(streamContext.get(), request);
  Settings message;
  ASSERT_TRUE(stream->Read(&message));
  backend_->sendSignal(SIGTERM);
  EXPECT_EQ(backend_->waitForExit(std::chrono::seconds(15)), 0);
  EXPECT_FALSE(stream->Read(&message));
  EXPECT_FALSE(stream->Finish().ok());
}

}  // namespace
}  // namespace vx
