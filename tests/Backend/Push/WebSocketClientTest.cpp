/*
 * Runs the client side of the push channel against a fake WebSocket endpoint and judges it by the
 * endpoint's record, the captured log lines and the settings stored for the domain. The client
 * works on other threads, so a test first waits for a sign that something has happened and then
 * checks exact counts or that something is absent. Silence timings are shared state: tests that
 * rely on a restart shorten them before connecting, and those that go on to examine the new
 * channel put the defaults back first. Connections are numbered from 0 in the order the endpoint
 * accepts them, so a restarted channel is found at index 1.
 */
#include <gtest/gtest.h>

#include <set>

#include "Common/Server/WebSocket/WebSocketTask.h"
#include "tests/Backend/Push/PushChannelFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

using testing::FakeWebSocketEndpoint;
using Record = FakeWebSocketEndpoint::Record;

class WebSocketClientTest : public testing::PushChannelFixture {
 protected:
  // Starts the channel and waits for its authentication on connection `index`.
  void connect(std::size_t index = 0) {
    // A failed ASSERT returns only from this helper, and the calling test goes on with its next
    // line. Authentication is what the server has seen; the client may store its open state later,
    // so tests that depend on that also wait for HAS_WEBSOCKET.
    startChannel(domain_);
    ASSERT_TRUE(endpoint_.waitForAuthentication(index));
  }
  // Both arguments are pasted into the JSON as they are, so they must hold no quotes or
  // backslashes. Each event carries the same single share and the timestamp "17", which the log
  // checks rely on.
  static std::string eventText(const std::string& id, const std::string& path) {
    return R"({"data":{"event":{"event_id":")" + id + R"(","event_timestamp":"17","path":")" +
           path + R"(","shares":[{"shared_path":"/s","can_download":true,"can_upload":false}]}}})";
  }
};

TEST_F(WebSocketClientTest, OpensWithTheIssuedTokenAndMarksTheChannelOpen) {
  connect();
  const Record record = endpoint_.record();
  ASSERT_EQ(record.issuedTokens.size(), 1u);
  // Comparing the whole list also shows that the connection authenticated just once.
  EXPECT_EQ(record.connections.at(0).authTokens, std::vector<std::string>{record.issuedTokens[0]});
  EXPECT_TRUE(settingReaches(domain_, Setting::HAS_WEBSOCKET, "1"));
  EXPECT_TRUE(logReaches("WebSocket connected"));
  EXPECT_EQ(log_.count("Creating new ws client for the domain."), 1u);
  // An open with no error recorded stores no error kind.
  EXPECT_EQ(settingOf(domain_, Setting::NETWORK_CONNECTION_ERROR), std::nullopt);
}

struct NoStartCase {
  const char* name;
  // Which status the holder has for the started domain record.
  enum { none, disabled, otherState } status;
};

class WebSocketNoStartTest : public WebSocketClientTest,
                             public ::testing::WithParamInterface<NoStartCase> {};

TEST_P(WebSocketNoStartTest, AsksNothingAndLogsNothing) {
  // SetUp stores a status for domain_, so the test needs a record of its own; the `none` case
  // rests on nothing having been stored for it.
  Domain started = accountDomain(account_);
  switch (GetParam().status) {
    case NoStartCase::none:
      break;
    case NoStartCase::disabled:
      setRealTime(started, false);
      break;
    // The order matters: the status is stored while the record has its first state, and only then
    // does the state change, so the lookup for the started record misses it. Swapped, the status
    // would be stored under MOUNTED and be found.
    case NoStartCase::otherState: {
      setRealTime(started, true);
      started.set_state(Domain::MOUNTED);
      break;
    }
  }
  // Drops what the preparation logged, so that the zero counts below speak of the start alone.
  log_.clear();
  // This returns only when the start has run to its end, so the absences can be checked at once
  // without a settling wait.
  run(Service::startWebSocket(started));
  EXPECT_EQ(server_.requestCount("/core/rtmconnect"), 0u);
  EXPECT_EQ(WSConnectorsHolder::shared().client(started), nullptr);
  EXPECT_EQ(log_.count("Starting websocket client failed"), 0u);
  EXPECT_EQ(log_.count("Creating new ws client"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebSocketNoStartTest,
                         ::testing::Values(NoStartCase{"no stored status", NoStartCase::none},
                                           NoStartCase{"real time disabled", NoStartCase::disabled},
                                           NoStartCase{"status stored under another state",
                                                       NoStartCase::otherState}),
                         test::NameOfCase());

TEST_F(WebSocketClientTest, FailuresBeforeTheClientAreLogged) {
  const Domain unnamed = addDomain("app#unnamed");
  // Without real time switched on, the start would end silently as in the no-start cases and never
  // reach the missing profile name.
  setRealTime(unnamed, true);
  run(Service::startWebSocket(unnamed));
  EXPECT_EQ(log_.count("Starting websocket client failed: Profile name not set"), 1u);

  // The second failure comes one step later: domain_ gets as far as asking for a push token, and
  // the server answers with status 500.
  server_.on("/core/rtmconnect", [](const testing::RecordedRequest&) {
    return testing::FakeReply::xml("<nothing/>", 500);
  });
  // Both failures share the beginning of their log line; without this the count below would be 2.
  log_.clear();
  run(Service::startWebSocket(domain_));
  EXPECT_EQ(log_.count("Starting websocket client failed: "), 1u);
  EXPECT_EQ(WSConnectorsHolder::shared().client(domain_), nullptr);
}

TEST_F(WebSocketClientTest, LockEventsReachTheServiceInArrivalOrder) {
  // The first hand-off is slow: a second that did not wait for it would overtake it.
  recorder_.setFirstHandOffDelay(std::chrono::milliseconds(100));
  connect();
  endpoint_.pushText(eventText("UNLOCK_FILE", "/a.txt"));
  endpoint_.pushText(eventText("LOCK_FILE", "/b.txt"));
  endpoint_.pushText(eventText("SHARE_CHANGED", "/c"));
  endpoint_.pushText(eventText("LOCK_FILE", "/d.txt"));
  // Only the first hand-off is delayed. If the others did not wait for it, "/b.txt" would be
  // recorded about 100 ms before "/a.txt" and stand at index 0.
  ASSERT_TRUE(recorder_.waitForCount(4));
  const auto handed = recorder_.handed();
  ASSERT_EQ(handed.size(), 4u);
  for (const auto& one : handed) EXPECT_EQ(one.domainId, domain_.id());
  // Fatal, because the lines below dereference these three events. Index 2 is left out since
  // SHARE_CHANGED arrives without details.
  ASSERT_TRUE(handed[0].event && handed[1].event && handed[3].event);
  EXPECT_EQ(handed[0].event->event_id, "UNLOCK_FILE");
  EXPECT_EQ(handed[0].event->path, "/a.txt");
  EXPECT_EQ(handed[0].event->shares, (std::vector<ShareDetails>{ShareDetails{"/s", true, false}}));
  EXPECT_EQ(handed[1].event->path, "/b.txt");
  EXPECT_FALSE(handed[2].event) << "another event reaches the service without its details";
  EXPECT_EQ(handed[3].event->path, "/d.txt");
  EXPECT_TRUE(
      logReaches("Received WS Event with ID: UNLOCK_FILE, Event timestamp: 17, Path: /a.txt"));
  // Four messages with one share each give four lines: the details of SHARE_CHANGED are logged
  // too, although its hand-off carries none.
  EXPECT_TRUE(logReaches("Shared path: /s, Can download: true, Can upload: false", 4));
}

TEST_F(WebSocketClientTest, TextThatIsNoMessageWakesTheSubscribersAndReadingGoesOn) {
  connect();
  auto waiters = syncChangeWaiters().acquireWaiters(domain_.id());
  // The open wakes them too: wait until that is past.
  ASSERT_TRUE(logReaches("WebSocket connected"));
  std::this_thread::sleep_for(test::kSettle);
  // Taken after the settling wait, so that a higher number later comes from the unreadable text
  // and not from the open.
  const std::uint64_t before = waiters->generation();
  endpoint_.pushText("not a message");
  EXPECT_TRUE(logReaches("Failed to parse websocket response"));
  EXPECT_GT(waiters->generation(), before);
  endpoint_.pushText(R"({"data":"hello"})");
  EXPECT_TRUE(logReaches("WS welcome message: hello"));
  endpoint_.pushData({1, 2, 3});
  EXPECT_TRUE(logReaches("WebSocket data message: 3 bytes"));
  // A well-formed event after the bad text, the welcome and the binary data shows that none of
  // them ended the reading.
  endpoint_.pushText(eventText("LOCK_FILE", "/x"));
  EXPECT_TRUE(recorder_.waitForCount(1));
}

TEST_F(WebSocketClientTest, ServerPingsGetPongs) {
  connect();
  // Two pings, so that the second shows that answering goes on after the first.
  endpoint_.ping();
  endpoint_.ping();
  EXPECT_TRUE(endpoint_.waitUntil(
      [](const Record& record) { return record.connections.at(0).pongs >= 2; }));
}

TEST_F(WebSocketClientTest, AnsweredPingsKeepTheChannel) {
  // The wait after a ping is much longer than the silence before it, so that a slow machine does
  // not take a late answer for none and restart the channel.
  shortenSilenceWatch(std::chrono::milliseconds(60), std::chrono::milliseconds(400));
  connect();
  // The third ping needs three silences of 60 ms, so the watch must have started afresh after each
  // of the two answers before it.
  ASSERT_TRUE(
      endpoint_.waitUntil([](const Record& record) { return record.rtmPingIds.size() >= 3; }));
  const Record record = endpoint_.record();
  EXPECT_EQ(record.connections.size(), 1u);
  EXPECT_FALSE(record.connections.at(0).closeCode);
  // Each ping names the channel's token and an identifier of its own.
  const std::set<std::string> ids(record.rtmPingIds.begin(), record.rtmPingIds.end());
  // The set drops duplicates, so equal sizes mean that no identifier was used twice.
  EXPECT_EQ(ids.size(), record.rtmPingIds.size());
  for (const auto& clientId : record.rtmPingClientIds)
    EXPECT_EQ(clientId, record.issuedTokens.at(0));
  EXPECT_TRUE(logReaches("PingId: PushResponseData(pingid: \"" + record.rtmPingIds[0] + "\")"));
  EXPECT_EQ(log_.count("No ws event received after rtmping"), 0u);
}

TEST_F(WebSocketClientTest, DataFramesDoNotHoldOffThePing) {
  // Frames come about every 20 ms, well inside the 150 ms of silence. If they restarted the watch
  // it would never run out, and the loop would end at its deadline without a ping. The 30 seconds
  // keep a restart out of the picture.
  shortenSilenceWatch(std::chrono::milliseconds(150), std::chrono::seconds(30));
  connect();
  const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
  while (endpoint_.record().rtmPingIds.empty() && std::chrono::steady_clock::now() < deadline) {
    endpoint_.pushData({7});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The loop stops soon after the first ping, before another 150 ms of silence could bring a
  // second.
  EXPECT_EQ(endpoint_.record().rtmPingIds.size(), 1u);
}

// A server forgets sessions after a while. The restart that the first failed
// ping brings logs in again; the pings after it must carry that session, or
// every silence would end in another restart.
TEST_F(WebSocketClientTest, AfterTheSessionExpiresOneRestartBringsThePingsBack) {
  // Real time is served through the account here, not through the server as in SetUp, because this
  // test ends the account's session.
  endpoint_.serveRealTimeFor(account_);
  // Each login fetches the status again, which must keep the channel wanted.
  account_.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  shortenSilenceWatch(std::chrono::milliseconds(60), std::chrono::milliseconds(300));
  connect();
  // A ping under the first session shows that pings worked before it is ended.
  ASSERT_TRUE(
      endpoint_.waitUntil([](const Record& record) { return record.rtmPingIds.size() >= 1; }));
  account_.expireSession();
  ASSERT_TRUE(endpoint_.waitForAuthentication(1));
  // Counted once the second connection has authenticated, so the three further pings belong to the
  // restarted channel. With the old session they would fail, and the counts below would show more
  // than one restart.
  const std::size_t answered = endpoint_.record().rtmPingIds.size();
  ASSERT_TRUE(endpoint_.waitUntil([&](const Record& record) {
    return record.rtmPingIds.size() >= answered + 3;
  })) << "no ping reached the server after the restart";
  EXPECT_EQ(endpoint_.record().connections.size(), 2u);
  EXPECT_EQ(log_.count("No ws event received after rtmping - restarting the ws connection."), 1u);
}

// How the server lets the channel down before the silence watch restarts it.
struct RecoveryCase {
  const char* name;
  enum { silent, closed, dropped } how;
  const char* reportLine;
};

class WebSocketRecoveryTest : public WebSocketClientTest,
                              public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(WebSocketRecoveryTest, ReconnectsWithARenewedTokenAndClearsTheError) {
  // Only the silent channel leaves its pings unanswered. Otherwise a slow
  // machine could let the silence watch restart the channel before the server
  // closes or drops it, and the server's act would then meet no channel or
  // the new one before its login. An answered ping keeps the open channel;
  // once the server has let it down, the ping finds no channel to answer on
  // and the watch restarts it.
  endpoint_.setAnswerRtmPings(GetParam().how != RecoveryCase::silent);
  // A silent channel is restarted after roughly 200 ms: 100 ms without an event, then 100 ms
  // without an answer to the ping.
  shortenSilenceWatch(std::chrono::milliseconds(100), std::chrono::milliseconds(100));
  connect();
  ASSERT_TRUE(settingReaches(domain_, Setting::HAS_WEBSOCKET, "1"));
  // Code 1000 is WebSocket's normal closure, which the client reports as a normal disconnect; a
  // drop sends no close frame and is reported as an error.
  if (GetParam().how == RecoveryCase::closed) endpoint_.close(1000, "bye");
  if (GetParam().how == RecoveryCase::dropped) endpoint_.drop();
  ASSERT_TRUE(endpoint_.waitForAuthentication(1));
  // The new connection is kept: no further restart while the test looks.
  backgroundTimings() = BackgroundTimings{};
  // The restored timings count only from the next start of the watch. This message is an event on
  // the new channel and restarts its watch, which until then may still run with the short silence.
  endpoint_.pushText(R"({"data":"hello"})");

  const Record record = endpoint_.record();
  ASSERT_GE(record.issuedTokens.size(), 2u);
  EXPECT_EQ(record.connections.at(1).authTokens.at(0), record.issuedTokens.at(1));
  // Only here is it the client that closes the first connection, so only here does the server see
  // the client's own code and reason. The single ping is the unanswered one that led to the
  // restart.
  if (GetParam().how == RecoveryCase::silent) {
    EXPECT_EQ(record.connections.at(0).closeCode, WebSocketTask::closeCode);
    EXPECT_EQ(record.connections.at(0).closeReason, "OneVX closed websocket");
    EXPECT_EQ(record.rtmPingIds.size(), 1u);
  }
  EXPECT_TRUE(logReaches(GetParam().reportLine));
  EXPECT_TRUE(logReaches("Reconnecting ws with renewed token."));
  EXPECT_TRUE(logReaches("Network connection error force-cleared for domain " + domain_.id()));
  EXPECT_TRUE(settingReaches(domain_, Setting::NETWORK_CONNECTION_ERROR, "0"));
  EXPECT_TRUE(settingReaches(domain_, Setting::HAS_WEBSOCKET, "1"));
  // A restart goes on with the existing client, so the creation line stays at one while the token
  // is renewed.
  EXPECT_EQ(log_.count("Creating new ws client for the domain."), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebSocketRecoveryTest,
    ::testing::Values(
        RecoveryCase{"silent channel", RecoveryCase::silent,
                     "No ws event received after rtmping - restarting the ws connection."},
        RecoveryCase{"closed by the server", RecoveryCase::closed,
                     "WebSocket disconnected normally"},
        RecoveryCase{"dropped by the server", RecoveryCase::dropped,
                     "WebSocket connection error: "}),
    test::NameOfCase());

TEST_F(WebSocketClientTest, RestartRecordsTheClosedChannelBeforeItReconnects) {
  endpoint_.setAnswerRtmPings(false);
  // Refused: the restart's state stays visible, no new open clears it.
  shortenSilenceWatch(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
  connect();
  ASSERT_TRUE(settingReaches(domain_, Setting::HAS_WEBSOCKET, "1"));
  // Refusal starts only after the first open, or there would be no channel to restart. A restart
  // that still got through would be silent as well and be followed by another, so the wait below
  // ends all the same.
  endpoint_.setRefuseConnections(true);
  ASSERT_TRUE(endpoint_.waitUntil([](const Record& record) { return record.refused >= 1; }));
  EXPECT_TRUE(settingReaches(domain_, Setting::HAS_WEBSOCKET, "0"));
  EXPECT_TRUE(settingReaches(domain_, Setting::NETWORK_CONNECTION_ERROR, "2"));
  EXPECT_TRUE(logReaches("WebSocket connection error: "));
}

// How a channel's connect fails before it opens, so that no silence watch is
// left running to restart it.
struct FailedConnectCase {
  const char* name;
  enum { firstConnect, silenceRestart } when;
};

class WebSocketFailedConnectTest : public WebSocketClientTest,
                                   public ::testing::WithParamInterface<FailedConnectCase> {
 protected:
  // The two cases need opposite orders: a silence restart needs an open channel before the
  // endpoint refuses, while a first connect must find the refusal already in place.
  void failTheConnect() {
    if (GetParam().when == FailedConnectCase::silenceRestart) {
      endpoint_.setAnswerRtmPings(false);
      shortenSilenceWatch(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
      connect();
    }
    endpoint_.setRefuseConnections(true);
    if (GetParam().when == FailedConnectCase::firstConnect) startChannel(domain_);
    // The endpoint's refusal comes first and the client's reaction later. Waiting for the log line
    // and the setting too makes sure that the client has dealt with the failure before the timings
    // change.
    ASSERT_TRUE(endpoint_.waitUntil([](const Record& record) { return record.refused >= 1; }));
    ASSERT_TRUE(logReaches("WebSocket connection error: "));
    ASSERT_TRUE(settingReaches(domain_, Setting::NETWORK_CONNECTION_ERROR, "2"));
    // The new connection is kept: no restart of its own while the test looks.
    backgroundTimings() = BackgroundTimings{};
  }
};

TEST_P(WebSocketFailedConnectTest, TheServiceStartingTheChannelAgainConnectsAnew) {
  failTheConnect();
  // Used as the index of the next connection, so the wait below fits both cases, whatever number
  // the failed connect left behind.
  const std::size_t before = endpoint_.record().connections.size();
  endpoint_.setRefuseConnections(false);
  startChannel(domain_);
  ASSERT_TRUE(endpoint_.waitForAuthentication(before));
  EXPECT_TRUE(settingReaches(domain_, Setting::HAS_WEBSOCKET, "1"));
  EXPECT_TRUE(settingReaches(domain_, Setting::NETWORK_CONNECTION_ERROR, "0"));
  // The second start takes up the client whose connect failed instead of making another.
  EXPECT_EQ(log_.count("Creating new ws client for the domain."), 1u);

  // A start of the connected channel keeps its connection.
  startChannel(domain_);
  // Gives an unwanted reconnect time to show; it would raise the count to before + 2 or leave a
  // close code on the last connection.
  std::this_thread::sleep_for(test::kSettle);
  const Record record = endpoint_.record();
  EXPECT_EQ(record.connections.size(), before + 1);
  EXPECT_FALSE(record.connections.back().closeCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebSocketFailedConnectTest,
                         ::testing::Values(FailedConnectCase{"first connect refused",
                                                             FailedConnectCase::firstConnect},
                                           FailedConnectCase{"silence restart refused",
                                                             FailedConnectCase::silenceRestart}),
                         test::NameOfCase());

TEST_F(WebSocketClientTest, UntrustedCertificateIsRefused) {
  FakeWebSocketEndpoint untrusted(FakeWebSocketEndpoint::Options{.untrusted = true});
  // From here on the server hands out this endpoint instead of the fixture's, so it has to come
  // before the start.
  untrusted.serveRealTimeFor(server_);
  startChannel(domain_);
  EXPECT_TRUE(
      untrusted.waitUntil([](const Record& record) { return record.failedHandshakes >= 1; }));
  EXPECT_TRUE(logReaches("WebSocket connection error: "));
  EXPECT_TRUE(settingReaches(domain_, Setting::NETWORK_CONNECTION_ERROR, "2"));
  // The handshake fails before a connection is recorded, so no token was presented to this
  // endpoint.
  EXPECT_TRUE(untrusted.record().connections.empty());
  // Holds for a setting that was never stored as well as for "0".
  EXPECT_NE(settingOf(domain_, Setting::HAS_WEBSOCKET), "1");
}

TEST_F(WebSocketClientTest, OneClientPerDomainRecordWithTheNewestDetails) {
  FakeWebSocketEndpoint second;
  // The holder is asked directly with made-up tokens, so the server issues none, and the client is
  // handed back without being connected.
  auto first = clientFor(domain_, {endpoint_.url(), "t-1"});
  EXPECT_EQ(log_.count("Creating new ws client for the domain."), 1u);
  auto again = clientFor(domain_, {second.url(), "t-2"});
  EXPECT_EQ(again, first);
  // The line tells of the new details only; the connection is opened by the explicit start further
  // down.
  EXPECT_EQ(log_.count("Reconnecting ws with renewed token."), 1u);
  EXPECT_EQ(first->webSocketInfo().token, "t-2");
  // The next connect goes to the new URL and authenticates with the new token.
  first->webSocketConnection()->start();
  ASSERT_TRUE(second.waitForAuthentication(0));
  EXPECT_EQ(second.record().connections.at(0).authTokens.at(0), "t-2");
  // Neither creating the client nor renewing its details opened anything at the old URL.
  EXPECT_TRUE(endpoint_.record().connections.empty());

  // The id stays the same and only the state differs, which is enough to make it another record
  // with a client of its own.
  Domain otherState = domain_;
  otherState.set_state(Domain::MOUNTED);
  auto beside = clientFor(otherState, {endpoint_.url(), "t-3"});
  EXPECT_NE(beside, first);
  EXPECT_EQ(log_.count("Creating new ws client for the domain."), 2u);
  // `second` is a local and goes before TearDown closes the clients, so its connection is closed
  // while it is still there.
  first->webSocketConnection()->closeSocket();
}

TEST_F(WebSocketClientTest, ConcurrentCallsForOneRecordShareOneClient) {
  // No client exists for this record yet, so the calls compete to create it.
  const Domain fresh = accountDomain(account_);
  const auto rest = connector();
  std::vector<std::future<std::shared_ptr<WebSocketClient>>> calls;
  for (int i = 0; i < 8; ++i) {
    WebSocketInfo info{endpoint_.url(), "t-" + std::to_string(i)};
    calls.push_back(boost::asio::co_spawn(
        platform::poolExecutor(), WSConnectorsHolder::shared().getWSClient(info, fresh, rest),
        boost::asio::use_future));
  }
  // The set compares pointers: eight results shrink to one entry only if each call returned the
  // same client. get() would also rethrow a failure of its call.
  std::set<std::shared_ptr<WebSocketClient>> clients;
  for (auto& call : calls) clients.insert(call.get());
  EXPECT_EQ(clients.size(), 1u);
  EXPECT_EQ(log_.count("Creating new ws client for the domain."), 1u);
  // One creation and seven renewals account for the eight calls.
  EXPECT_EQ(log_.count("Reconnecting ws with renewed token."), 7u);
}

}  // namespace
}  // namespace vx
