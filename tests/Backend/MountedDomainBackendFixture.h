/*
 * Starts the real backend as a child process against a fake server and gives tests a client, the
 * stored domain and the log messages. SetUp only prepares the container folder and one scripted
 * reply; seeding and starting are left to the test, so it can choose their options first. stub_
 * and channel_ are null until startBackend has run.
 */
#pragma once

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "stelvo.grpc.pb.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/SeededMountedDomain.h"

namespace vx::test {

// The backend in test mode on a container holding one mounted domain whose
// settings point at the fake server, with short background waits, and the
// generated client on its socket.
class MountedDomainBackendFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDomainName = "app#0-1";
  static inline const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;

  void SetUp() override {
    std::filesystem::create_directories(container_ / "Preferences");
    server_.reply("/core/getrmccommands", testing::FakeReply::xml("<xml></xml>"));
  }

  void seedMountedDomain(bool isNew = false, bool withProfile = true,
                         const std::string& logLevel = {}) {
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    test::seedMountedDomain(container_,
                            {kDomainName, server_.baseURL(), isNew, withProfile, logLevel});
  }

  // `waits` as CORVEXA_BACKGROUND_WAITS has them.
  void startBackend(const std::string& waits = "180,60,0.05,0.05") {
    auto environment = test::backendEnvironment(container_);
    environment.push_back("CORVEXA_EXTRA_CA_FILE=" + testing::FakeVaultrixServer::caFile());
    environment.push_back("CORVEXA_BACKGROUND_WAITS=" + waits);
    backend_ = std::make_unique<test::BackendChild>(
        backendExecutable,
        std::vector<std::string>{"--test-mode", "true", "--socket-location-out",
                                 location_.string()},
        environment);
    // The socket location is read only after the backend reports that startup is finished.
    ASSERT_TRUE(backend_->waitForLine("--startup finished--")) << backend_->standardError();
    channel_ = grpc::CreateChannel("unix:" + test::readWholeFile(location_),
                                   grpc::InsecureChannelCredentials());
    stub_ = Stelvo::NewStub(channel_);
  }

  // The stored domain as the backend lists it.
  Domain storedDomain() {
    grpc::ClientContext context;
    // A backend that hangs fails the call after 10 seconds instead of blocking the test.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    GetDomainsParams request;
    request.set_withnew(true);
    Domains reply;
    EXPECT_TRUE(stub_->GetDomains(&context, request, &reply).ok());
    // With no domain or more than one, the caller gets an empty Domain.
    return reply.domains_size() == 1 ? reply.domains(0) : Domain();
  }

  // Everything the backend wrote to its log files.
  std::string logText() const { return test::backendLogText(container_); }

  // The messages of the backend's log lines that start with one of the texts, in order.
  std::vector<std::string> logged(const std::vector<std::string>& starts) const {
    std::vector<std::string> found;
    const auto folder = container_ / "Logs" / "CorvexaQuorle";
    // Before the folder exists the result is simply empty, so loggedEventually can poll from the
    // start.
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        // The message begins after the first " - " in the line, 3 characters long; later ones stay
        // in it, so "x - a - b" gives "a - b". Lines without the separator are skipped.
        const auto at = line.find(" - ");
        if (at == std::string::npos) continue;
        const std::string message = line.substr(at + 3);
        for (const auto& start : starts) {
          // A message that matches two of the starts is added twice.
          if (message.starts_with(start)) found.push_back(message);
        }
      }
    }
    return found;
  }
  bool loggedEventually(const std::string& start) {
    // Each poll reads the log files again from the beginning.
    return test::eventually([&] { return !logged({start}).empty(); });
  }

  // Members are destroyed in reverse order: the stub and channel go before the backend, and the
  // backend before the fake server and the folder it uses. The paths are built from folder_, and
  // account_ takes server_, so those two must stay ahead of them.
  test::TemporaryFolder folder_;
  const std::filesystem::path container_ = folder_.path() / "container";
  const std::filesystem::path location_ = folder_.path() / "socket-location";
  testing::FakeVaultrixServer server_;
  testing::FakeVaultrixAccount account_{server_};
  std::unique_ptr<test::BackendChild> backend_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<Stelvo::Stub> stub_;
};

}  // namespace vx::test
