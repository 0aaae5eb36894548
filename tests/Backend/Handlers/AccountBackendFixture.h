#pragma once

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/FileProviderDomainManager.h"
#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/StelvoBackendFixture.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx::test {

// The built backend in test mode on an empty container that trusts the fake
// server's authority, with an account on that server and the generated client
// on the backend's socket. `extraEnvironment` adds entries before SetUp.
class AccountBackendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(container_);
    launch();
  }

  void launch() {
    std::filesystem::remove(location_);
    auto environment = backendEnvironment(container_);
    environment.push_back("CORVEXA_EXTRA_CA_FILE=" + testing::FakeVaultrixServer::caFile());
    environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    backend_ = std::make_unique<BackendChild>(
        backendExecutable,
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location_.string()},
        environment);
    ASSERT_TRUE(backend_->waitForLine("--startup finished--")) << backend_->standardError();
    // A channel of its own: a shared one would still hold the connection to
    // the process before the restart.
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    channel_ = grpc::CreateCustomChannel("unix:" + readWholeFile(location_),
                                         grpc::InsecureChannelCredentials(), arguments);
    stub_ = Stelvo::NewStub(channel_);
  }
  void restart() {
    backend_->sendSignal(SIGTERM);
    ASSERT_EQ(backend_->waitForExit(), 0) << backend_->standardError();
    launch();
  }

  static std::unique_ptr<grpc::ClientContext> context(
      std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    auto made = std::make_unique<grpc::ClientContext>();
    made->set_deadline(std::chrono::system_clock::now() + deadline);
    return made;
  }
  StartResult start(const Domain& domain) {
    StartParams request;
    *request.mutable_domain() = domain;
    StartResult reply;
    const grpc::Status status = stub_->Start(context().get(), request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message() << backend_->standardError();
    return reply;
  }
  std::map<Setting::SettingKey, std::string> storedSettings(const Domain& domain) {
    GetSettingsParams request;
    *request.mutable_domain() = domain;
    Settings reply;
    EXPECT_TRUE(stub_->GetSettings(context().get(), request, &reply).ok());
    std::map<Setting::SettingKey, std::string> values;
    for (const auto& one : reply.settings()) values[one.key()] = one.value();
    return values;
  }
  std::string registryFile() {
    return readWholeFile(container_ /
                         std::string(platform::FileProviderDomainManager::registryFileName));
  }
  bool answersVersion() {
    VersionParams request;
    request.set_version(1);
    VersionResult reply;
    return stub_->Version(context().get(), request, &reply).ok() && reply.version() == 1;
  }

  std::vector<std::string> extraEnvironment_;
  testing::FakeVaultrixServer server_;
  testing::FakeVaultrixAccount account_{server_};
  TemporaryFolder folder_;
  const std::filesystem::path container_ = folder_.path() / "container";
  const std::filesystem::path location_ = folder_.path() / "socket-location";
  std::unique_ptr<BackendChild> backend_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

}  // namespace vx::test
