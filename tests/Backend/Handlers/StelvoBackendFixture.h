/*
 * Runs the built backend as a child process for each test and talks to it over its Unix socket.
 * SetUp seeds the domain before the launch, waits for the child's startup line, and only then
 * reads the socket path from the file the child was told to write. The channel and the stub are
 * built from that path, and tests reach the child, the domain and the stub through the members.
 */
#pragma once

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/SeededDomain.h"

namespace vx::test {

inline const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;

inline Setting setting(Setting::SettingKey key, const std::string& value) {
  Setting made;
  made.set_key(key);
  made.set_value(value);
  return made;
}

// Makes the repeated field comparable regardless of its order; if a key occurs twice, the later
// value wins.
inline std::map<Setting::SettingKey, std::string> valuesOf(const Settings& settings) {
  std::map<Setting::SettingKey, std::string> values;
  for (const auto& s : settings.settings()) values[s.key()] = s.value();
  return values;
}

// The built backend in test mode on a temporary container with one domain,
// and the generated client on its socket.
class StelvoBackendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(container_);
    std::filesystem::create_directories(workingDirectory_);
    domain_.set_id(seedDomain(container_, "app#0-1"));
    domain_.set_name("app#0-1");
    backend_ = std::make_unique<test::BackendChild>(
        backendExecutable,
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location_.string()},
        test::backendEnvironment(container_), test::ChildPrivileges::asTheTest, workingDirectory_);
    ASSERT_TRUE(backend_->waitForLine("--startup finished--")) << backend_->standardError();
    socketPath_ = test::readWholeFile(location_);
    channel_ = grpc::CreateChannel("unix:" + socketPath_, grpc::InsecureChannelCredentials());
    stub_ = Stelvo::NewStub(channel_);
  }

  // A ClientContext serves a single call, hence a new one each time. In context().get() the
  // temporary lives to the end of the full expression, which is enough for a blocking call; a
  // stream needs it kept in a variable.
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

  // Stays first: the paths below are initialised from it, and members are destroyed in reverse
  // order, so the child goes before its folder.
  test::TemporaryFolder folder_;
  const std::filesystem::path container_ = folder_.path() / "container";
  const std::filesystem::path location_ = folder_.path() / "socket-location";
  // The child's own, so that files it reads from there are the test's.
  const std::filesystem::path workingDirectory_ = folder_.path() / "work";
  Domain domain_;
  std::unique_ptr<test::BackendChild> backend_;
  std::string socketPath_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

}  // namespace vx::test
