#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"
#include "tests/fixtures/SeededMountedDomain.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::FakeWebSocketEndpoint;
using testing::Fault;

const std::filesystem::path backendExecutable = VX_BACKEND_EXECUTABLE;
constexpr const char* kDomainName = "app#0-1";

// The backend in test mode on a container holding one mounted domain whose
// settings point at the fake server, with short background waits.
class StartupChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(container_ / "Preferences");
    server_.reply("/core/getrmccommands", FakeReply::xml("<xml></xml>"));
  }

  void seedMountedDomain(bool isNew = false, bool withProfile = true) {
    test::seedMountedDomain(container_, {kDomainName, server_.baseURL(), isNew, withProfile});
  }

  void startBackend() {
    auto environment = test::backendEnvironment(container_);
    environment.push_back("CORVEXA_EXTRA_CA_FILE=" + FakeVaultrixServer::caFile());
    environment.push_back("CORVEXA_BACKGROUND_WAITS=180,60,0.05,0.05");
    backend_ = std::make_unique<test::BackendChild>(
        backendExecutable, std::vector<std::string>{"--test-mode", "true"}, environment);
    ASSERT_TRUE(backend_->waitForLine("--startup finished--")) << backend_->standardError();
  }

  // The messages of the backend's log lines that start with one of the texts, in order.
  std::vector<std::string> logged(const std::vector<std::string>& starts) const {
    std::vector<std::string> found;
    const auto folder = container_ / "Logs" / "CorvexaQuorle";
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" - ");
        if (at == std::string::npos) continue;
        const std::string message = line.substr(at + 3);
        for (const auto& start : starts) {
          if (message.starts_with(start)) found.push_back(message);
        }
      }
    }
    return found;
  }
  bool loggedEventually(const std::string& start) {
    return test::eventually([&] { return !logged({start}).empty(); });
  }

  test::TemporaryFolder folder_;
  const std::filesystem::path container_ = folder_.path() / "container";
  FakeVaultrixServer server_;
  FakeVaultrixAccount account_{server_};
  std::unique_ptr<test::BackendChild> backend_;
};

TEST_F(StartupChainTest, StepsRunInOrderAndThePollerPollsFromItsStepOn) {
  seedMountedDomain();
  startBackend();
  ASSERT_TRUE(loggedEventually("Attempting to get all application images for domain "))
      << backend_->standardError();
  const std::string name = kDomainName;
  EXPECT_EQ(logged({"Reconnecting domains...", "Attempting to ", "Got system status"}),
            (std::vector<std::string>{
                "Reconnecting domains...", "Attempting to reconnect mounted domain: " + name,
                "Attempting to set settings from plist for domain " + name,
                "Attempting to set logger verbosity level for domain " + name,
                "Attempting to start RMC client for domain " + name,
                "Attempting to get system status from server for domain " + name,
                "Got system status for domain " + name,
                "Attempting to set settings from system status for domain " + name,
                "Attempting to start WebSocket connection for domain " + name,
                "Attempting to get all application images for domain " + name}));
  EXPECT_TRUE(test::eventually([&] { return server_.requestCount("/core/getrmccommands") >= 2; }))
      << "the poller polls again after its interval";
}

TEST_F(StartupChainTest, AFailingStatusAttemptIsRepeatedAfterThePauseAndHoldsTheLaterSteps) {
  seedMountedDomain(false, /*withProfile=*/false);
  startBackend();
  const std::string retry =
      "Error getting system status at startup and setting settings from it. Continuing with "
      "last settings: ";
  ASSERT_TRUE(test::eventually([&] { return logged({retry}).size() >= 3; }))
      << backend_->standardError();
  for (const auto& line : logged({retry})) {
    EXPECT_EQ(line, retry + "Profile name not set. Retrying in 0.05s...");
  }
  EXPECT_EQ(logged({"Starting RMC heartbeat failed: "}),
            std::vector<std::string>{"Starting RMC heartbeat failed: Profile name not set"});
  EXPECT_TRUE(logged({"Attempting to set settings from system status"}).empty());
}

TEST_F(StartupChainTest, ADomainWithRealTimeEventsGetsOneChannelAuthenticatedWithItsToken) {
  FakeWebSocketEndpoint endpoint;
  endpoint.serveRealTimeFor(server_);
  account_.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  seedMountedDomain();
  startBackend();
  ASSERT_TRUE(endpoint.waitForAuthentication(0)) << backend_->standardError();
  const auto record = endpoint.record();
  ASSERT_EQ(record.issuedTokens.size(), 1u);
  ASSERT_EQ(record.connections.size(), 1u);
  EXPECT_EQ(record.connections[0].authTokens, std::vector<std::string>{record.issuedTokens[0]});
  EXPECT_EQ(logged({"Websocket URL: "}),
            std::vector<std::string>{"Websocket URL: " + endpoint.url()});
  EXPECT_TRUE(logged({"Current Server does not support websocket"}).empty());
}

TEST_F(StartupChainTest, AServerWithoutRealTimeEventsGetsNoChannel) {
  seedMountedDomain();
  startBackend();
  ASSERT_TRUE(loggedEventually("Attempting to get all application images for domain "))
      << backend_->standardError();
  EXPECT_EQ(logged({"Attempting to start WebSocket connection for domain "}).size(), 1u);
  EXPECT_EQ(logged({"Current Server does not support websocket"}),
            std::vector<std::string>{
                "Current Server does not support websocket connection or it is disabled."});
  EXPECT_EQ(server_.requestCount("/core/rtmconnect"), 0u);
}

TEST_F(StartupChainTest, AFailingStatusCallIsRepeatedUntilTheServerAnswers) {
  seedMountedDomain();
  server_.failNext("/core/getsystemstatus", Fault::notXml(), 2);
  startBackend();
  ASSERT_TRUE(loggedEventually("Attempting to set settings from system status for domain "))
      << backend_->standardError();
  const std::string retry =
      "Error getting system status at startup and setting settings from it. Continuing with "
      "last settings: ";
  EXPECT_EQ(logged({retry}).size(), 2u);
  EXPECT_EQ(logged({"Got system status for domain "}).size(), 1u);
  EXPECT_EQ(server_.requestCount("/core/getsystemstatus"), 3u);
}

TEST_F(StartupChainTest, ADomainThatIsNotMountedGetsOnlyTheMassDeploymentSettings) {
  seedMountedDomain(true);
  startBackend();
  ASSERT_TRUE(loggedEventually("Attempting to set settings from plist for domain "));
  ASSERT_TRUE(test::eventually([&] {
    return std::filesystem::exists(container_ / "Logs") && !logged({"Reconnecting"}).empty();
  }));
  backend_->sendSignal(SIGTERM);
  ASSERT_TRUE(backend_->waitForExit().has_value());
  EXPECT_EQ(logged({"Attempting to start RMC client", "Attempting to get system status"}).size(),
            0u);
  EXPECT_EQ(server_.requestCount("/core/getrmccommands"), 0u);
}

}  // namespace
}  // namespace vx
