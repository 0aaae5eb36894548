/*
 * Starts the backend as a process on a seeded domain and watches its startup chain from outside,
 * through log lines and the requests a fake server counts. Seeding, server faults and account
 * settings have to be in place before startBackend, since the chain begins to run then. Waiting
 * for a late log line comes before the exact comparisons, so that the earlier steps are already
 * logged when they are checked.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Backend/MountedDomainBackendFixture.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::FakeWebSocketEndpoint;
using testing::Fault;

// The chain's steps as the log and the fake server see them.
class StartupChainTest : public test::MountedDomainBackendFixture {};

// The system status step logs twice, once for the attempt and once for the answer, and the
// settings taken from it come only after the answer.
TEST_F(StartupChainTest, StepsRunInOrderAndThePollerPollsFromItsStepOn) {
  seedMountedDomain();
  startBackend();
  ASSERT_TRUE(loggedEventually("Attempting to get all application images for domain "))
      << backend_->standardError();
  const std::string name = kDomainName;
  // The filter catches every line with "Attempting to ", so an extra, missing or repeated step
  // fails the comparison as well as a wrong order.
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
  // A single request could come from the start of the poller alone, so only a second one shows
  // that it repeats.
  EXPECT_TRUE(test::eventually([&] { return server_.requestCount("/core/getrmccommands") >= 2; }))
      << "the poller polls again after its interval";
}

TEST_F(StartupChainTest, AFailingStatusAttemptIsRepeatedAfterThePauseAndHoldsTheLaterSteps) {
  // Without a profile the status attempt cannot succeed, so the chain stays at this step for the
  // whole test.
  seedMountedDomain(false, /*withProfile=*/false);
  startBackend();
  const std::string retry =
      "Error getting system status at startup and setting settings from it. Continuing with "
      "last settings: ";
  // Three lines mean that the attempt was repeated at least twice, not just logged once.
  ASSERT_TRUE(test::eventually([&] { return logged({retry}).size() >= 3; }))
      << backend_->standardError();
  for (const auto& line : logged({retry})) {
    EXPECT_EQ(line, retry + "Profile name not set. Retrying in 0.05s...");
  }
  // The heartbeat failure appears once beside at least three status failures, so the retry repeats
  // the status step and not the RMC step before it.
  EXPECT_EQ(logged({"Starting RMC heartbeat failed: "}),
            std::vector<std::string>{"Starting RMC heartbeat failed: Profile name not set"});
  EXPECT_TRUE(logged({"Attempting to set settings from system status"}).empty());
}

TEST_F(StartupChainTest, ADomainWithRealTimeEventsGetsOneChannelAuthenticatedWithItsToken) {
  FakeWebSocketEndpoint endpoint;
  // The fake server must offer real-time events before the backend asks for its system status.
  endpoint.serveRealTimeFor(server_);
  account_.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  seedMountedDomain();
  startBackend();
  ASSERT_TRUE(endpoint.waitForAuthentication(0)) << backend_->standardError();
  const auto record = endpoint.record();
  // One token and one connection show that neither was requested a second time up to this point.
  ASSERT_EQ(record.issuedTokens.size(), 1u);
  ASSERT_EQ(record.connections.size(), 1u);
  // The token sent over the channel must be the very one the server issued, and it must be sent
  // once.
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
  // The WebSocket step still runs and is logged; it ends with the message below and asks for no
  // token.
  EXPECT_EQ(logged({"Attempting to start WebSocket connection for domain "}).size(), 1u);
  EXPECT_EQ(logged({"Current Server does not support websocket"}),
            std::vector<std::string>{
                "Current Server does not support websocket connection or it is disabled."});
  EXPECT_EQ(server_.requestCount("/core/rtmconnect"), 0u);
}

TEST_F(StartupChainTest, AFailingStatusCallIsRepeatedUntilTheServerAnswers) {
  seedMountedDomain();
  // The next two status calls get an answer that isn't XML and the third gets the normal one,
  // which gives two retry lines, one success line and three requests.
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
  // Waits for signs that the backend is up and has passed the reconnect step; otherwise the checks
  // for absent lines could pass just because nothing had run yet.
  ASSERT_TRUE(test::eventually([&] {
    return std::filesystem::exists(container_ / "Logs") && !logged({"Reconnecting"}).empty();
  }));
  // Ending the process first means that no late log line or request can slip in after the checks
  // below.
  backend_->sendSignal(SIGTERM);
  ASSERT_TRUE(backend_->waitForExit().has_value());
  EXPECT_EQ(logged({"Attempting to start RMC client", "Attempting to get system status"}).size(),
            0u);
  EXPECT_EQ(server_.requestCount("/core/getrmccommands"), 0u);
}

}  // namespace
}  // namespace vx
