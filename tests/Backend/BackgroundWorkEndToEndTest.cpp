#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/MountedDomainBackendFixture.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeWebSocketEndpoint;

// What a mounted domain's background work does after a restart, as the
// other processes see it on the socket: pushed lock events on the domain's
// sync-change stream, remote-management messages on its event stream.
class BackgroundWorkEndToEndTest : public test::MountedDomainBackendFixture {
 protected:
  // The server hands out one remote-management command (the inside of its
  // <rmc_command> element) at the first poll; later polls find nothing new.
  void handOutCommandOnce(const std::string& command) {
    server_.reply("/core/ackrmccommands",
                  FakeReply::xml("<commands><command><result>1</result></command></commands>"));
    auto handedOut = std::make_shared<std::atomic<bool>>(false);
    server_.on("/core/getrmccommands", [handedOut, command](const auto&) {
      if (handedOut->exchange(true)) return FakeReply::xml("<xml></xml>");
      return FakeReply::xml("<xml><rmc_command>" + command + "</rmc_command></xml>");
    });
  }
};

TEST_F(BackgroundWorkEndToEndTest, PushedLockEventsReachTheSyncChangeStream) {
  FakeWebSocketEndpoint endpoint;
  endpoint.serveRealTimeFor(server_);
  account_.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  seedMountedDomain();
  startBackend();
  GetSyncChangeNotificationsParams request;
  *request.mutable_domain() = storedDomain();
  ASSERT_FALSE(request.domain().id().empty());
  test::ClientStream<GetSyncChangeNotificationsResult> stream(
      [&](grpc::ClientContext& c) { return stub_->GetSyncChangeNotifications(&c, request); });
  ASSERT_TRUE(stream.next()) << "the current list comes first";

  ASSERT_TRUE(endpoint.waitForAuthentication(0)) << backend_->standardError();
  const auto event = [](const std::string& id, const std::string& path) {
    return R"({"data":{"event":{"event_id":")" + id + R"(","event_timestamp":"21","path":")" +
           path + R"("}}})";
  };
  endpoint.pushText(event("LOCK_FILE", "/team/a.txt"));
  endpoint.pushText(event("SHARE_CHANGED", "/team"));
  endpoint.pushText(event("UNLOCK_FILE", "/team/a.txt"));

  std::vector<std::pair<std::string, std::string>> received;
  for (int wakeUps = 0; wakeUps < 10 && received.size() < 2; ++wakeUps) {
    auto message = stream.next();
    ASSERT_TRUE(message) << backend_->standardError();
    for (const auto& change : message->events()) {
      received.emplace_back(change.eventid(), change.path());
    }
  }
  EXPECT_EQ(received, (std::vector<std::pair<std::string, std::string>>{
                          {"LOCK_FILE", "/team/a.txt"}, {"UNLOCK_FILE", "/team/a.txt"}}));
}

TEST_F(BackgroundWorkEndToEndTest, ARemoteMessageCommandIsShownOnTheEventStream) {
  handOutCommandOnce(
      "<rid>7</rid><remote_command_id>10000</remote_command_id>"
      "<message>Maintenance at 18:00</message><payload><![CDATA[]]></payload>");
  seedMountedDomain();
  startBackend();
  GetEventParams request;
  *request.mutable_domain() = storedDomain();
  ASSERT_FALSE(request.domain().id().empty());
  test::ClientStream<SingleUiEvent> events(
      [&](grpc::ClientContext& c) { return stub_->GetEvent(&c, request); });

  const auto shown = events.next();
  ASSERT_TRUE(shown) << backend_->standardError();
  EXPECT_EQ(shown->eventtype(), SingleUiEvent::SHOW_RMC_MESSAGE);
  EXPECT_EQ(shown->rmcmessage(), "Maintenance at 18:00");
  EXPECT_EQ(shown->domain().id(), request.domain().id());
  EXPECT_EQ(shown->domain().name(), kDomainName);
  EXPECT_EQ(server_.requestsTo("/core/ackrmccommands").size(), 1u);
}

TEST_F(BackgroundWorkEndToEndTest, TheChannelsTokensStayOutOfTheLogAtDebugLevel) {
  FakeWebSocketEndpoint endpoint;
  endpoint.serveRealTimeFor(server_);
  account_.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  seedMountedDomain(false, true, "debug");
  // A short silence, so that the channel pings with its token and, unanswered,
  // restarts.
  endpoint.setAnswerRtmPings(false);
  startBackend("0.1,0.1,300,0.05");
  ASSERT_TRUE(endpoint.waitUntil([](const FakeWebSocketEndpoint::Record& record) {
    return !record.rtmPingClientIds.empty() && record.connections.size() >= 2;
  })) << backend_->standardError();
  ASSERT_TRUE(loggedEventually("Websocket URL: "));
  const auto record = endpoint.record();
  EXPECT_EQ(record.rtmPingClientIds[0], record.issuedTokens[0]) << "the ping names the token";
  const std::string text = logText();
  for (const auto& token : record.issuedTokens) {
    EXPECT_EQ(text.find(token), std::string::npos) << token;
  }
}

// A stop while the log folder is packed for a send-logs command ends the
// process as before, and leaves no part of the archive in the container,
// where nothing would ever remove it.
TEST_F(BackgroundWorkEndToEndTest, AStopWhileTheLogsArePackedLeavesNoPartOfTheArchive) {
  handOutCommandOnce(
      "<rid>8</rid><remote_command_id>10012</remote_command_id>"
      "<message></message><payload><![CDATA[/EXTERNAL/logs]]></payload>");
  // Long to pack; outside the folder whose old days the log prunes.
  const auto extra = container_ / "Logs" / "Extra";
  std::filesystem::create_directories(extra);
  {
    std::ofstream noise(extra / "noise.log", std::ios::binary);
    std::uint64_t state = 7;
    std::string block(1 << 20, '\0');
    for (int megabyte = 0; megabyte < 96; ++megabyte) {
      for (auto& byte : block) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        byte = static_cast<char>(state >> 56);
      }
      noise << block;
    }
  }
  const auto archiveParts = [this] {
    std::vector<std::string> parts;
    for (const auto& entry : std::filesystem::directory_iterator(container_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".archive-")) parts.push_back(name);
    }
    return parts;
  };
  seedMountedDomain();
  startBackend();
  // The archive is being written once its partial file is there beside the
  // temporary one.
  ASSERT_TRUE(test::eventually([&] { return archiveParts().size() >= 2; }))
      << backend_->standardError();
  backend_->sendSignal(SIGTERM);
  EXPECT_EQ(backend_->waitForExit(), 0);
  EXPECT_EQ(archiveParts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vx
