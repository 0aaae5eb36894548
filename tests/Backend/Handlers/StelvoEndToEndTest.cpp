#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Platform/DomainModel.h"
#include "Platform/Executors.h"
#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;

// A domain record stored in the container before the backend starts, as an
// earlier AddDomain would have left it; returns its id.
std::string seedDomain(const std::filesystem::path& container, const std::string& name) {
  platform::MainQueue::startBackgroundThread();
  auto model = platform::DomainModel::load(container / platform::DomainModel::storeFileName);
  auto insert = model->perform([&](platform::DomainModelContext& context) {
    auto record = context.insertDomain(name, 1.5);
    context.save();
    return record.rowId;
  });
  const auto rowId =
      boost::asio::co_spawn(platform::poolExecutor(), std::move(insert), boost::asio::use_future)
          .get();
  return model->uriRepresentation(platform::DomainModel::domainEntity, rowId);
}

Setting setting(Setting::SettingKey key, const std::string& value) {
  Setting made;
  made.set_key(key);
  made.set_value(value);
  return made;
}

std::map<Setting::SettingKey, std::string> valuesOf(const Settings& settings) {
  std::map<Setting::SettingKey, std::string> values;
  for (const auto& s : settings.settings()) values[s.key()] = s.value();
  return values;
}

// The built backend in test mode on a temporary container with one domain,
// and the generated client on its socket.
class StelvoEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(container_);
    domain_.set_id(seedDomain(container_, "app#0-1"));
    domain_.set_name("app#0-1");
    backend_ = std::make_unique<test::BackendChild>(
        backendExecutable, container_,
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location_.string()});
    ASSERT_TRUE(backend_->waitForLine("--startup finished--")) << backend_->standardError();
    socketPath_ = test::readWholeFile(location_);
    channel_ = grpc::CreateChannel("unix:" + socketPath_, grpc::InsecureChannelCredentials());
    stub_ = Stelvo::NewStub(channel_);
  }

  std::unique_ptr<grpc::ClientContext> context() {
    auto made = std::make_unique<grpc::ClientContext>();
    made->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    return made;
  }
  grpc::Status setSettings(const std::vector<Setting>& settings) {
    SetSettingsParams request;
    *request.mutable_domain() = domain_;
    for (const auto& s : settings) *request.add_settings() = s;
    EmptyResult reply;
    return stub_->SetSettings(context().get(), request, &reply);
  }
  bool answersVersion() {
    VersionParams request;
    request.set_version(1);
    VersionResult reply;
    return stub_->Version(context().get(), request, &reply).ok() && reply.version() == 1 &&
           reply.testmode();
  }

  test::TemporaryFolder folder_;
  const std::filesystem::path container_ = folder_.path() / "container";
  const std::filesystem::path location_ = folder_.path() / "socket-location";
  Domain domain_;
  std::unique_ptr<test::BackendChild> backend_;
  std::string socketPath_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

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
