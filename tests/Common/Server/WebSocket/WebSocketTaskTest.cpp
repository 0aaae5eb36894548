/*
 * Runs WebSocketTask against a local WebSocket endpoint and checks both ends: what the delegate is
 * told, and what the endpoint recorded. A test sets a delegate, calls start(), and waits for the
 * authentication message or for a number of reports before it pushes messages, drops the
 * connection or closes it. Reads are armed one at a time, so much of the expected output follows
 * from how many reads are outstanding. Work goes on in the background, so expected things are
 * awaited with a time limit and unwanted ones are given a short settling time to show up. The
 * parameterised tests cover certificate trust and connections that fail before they open.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/WebSocket/WebSocketEventsParser.h"
#include "Common/Server/WebSocket/WebSocketTask.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"
#include "tests/fixtures/RestClientFixture.h"
#include "tests/fixtures/RunAwaitable.h"
#include "tests/fixtures/TinyProxy.h"

namespace vx {
namespace {

using testing::FakeVaultrixServer;
using testing::FakeWebSocketEndpoint;
using Record = FakeWebSocketEndpoint::Record;

// Records what the transport reports, one line per report. Like the channel
// client it can arm the next read after every message.
class RecordingDelegate : public WebSocketConnectionDelegate {
 public:
  // With false, only the reads that the task or the test arms itself can deliver anything, which
  // lets a test count them.
  explicit RecordingDelegate(bool rearm) : rearm_(rearm) {}

  void onConnected(WebSocketConnection&) override { add("connected"); }
  void onDisconnected(WebSocketConnection&, const std::optional<PlatformError>& error) override {
    add(error ? "disconnected with error" : "disconnected");
  }
  void onError(WebSocketConnection&, const PlatformError& error) override {
    add("error " + std::to_string(error.code));
  }
  void onMessage(WebSocketConnection& connection, const std::string& text) override {
    // Recorded before the next read is armed, so the following message cannot get ahead of this
    // one in the list.
    add("text " + text);
    if (rearm_) connection.receive();
  }
  void onMessage(WebSocketConnection& connection, const std::vector<std::uint8_t>& data) override {
    add("data " + std::to_string(data.size()));
    if (rearm_) connection.receive();
  }

  std::vector<std::string> events() const {
    // Returns a copy made under the lock, so a test can compare it while further reports arrive.
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool waitForCount(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // Satisfied by count or more events, and false once the patience runs out. Tests that need an
    // exact number therefore compare the whole list afterwards.
    return changed_.wait_for(lock, test::kPatience, [&] { return events_.size() >= count; });
  }
  // Reports that overlapped another report.
  int overlaps() const { return overlaps_; }

 private:
  void add(std::string event) {
    // exchange returns the previous value: true means another report is still between here and the
    // reset below, so the two overlap.
    if (inside_.exchange(true)) ++overlaps_;
    // Long enough for a second report to overlap if the queue let it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
      // The lock covers only the append. Held during the sleep above, it would make readers of the
      // list wait for nothing.
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    inside_ = false;
    changed_.notify_all();
  }

  const bool rearm_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
  // Atomic and outside the mutex, because overlapping reports must be able to meet here without
  // being put in sequence by a lock first.
  std::atomic<bool> inside_{false};
  std::atomic<int> overlaps_{0};
};

using Events = std::vector<std::string>;

// Spelled just as onError() records a failure, so it can be compared with an entry of events().
const std::string kLost = "error " + std::to_string(UrlErrorCode::networkConnectionLost);
const std::string kUntrusted = "error " + std::to_string(UrlErrorCode::serverCertificateUntrusted);

// Trusts the test authority; at the end waits until every closed connection
// is gone, as the process must not exit under a connection still closing.
class WebSocketTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting belongs to HttpSession as a whole and not to one task, so it has to be in place
    // before a task connects and is taken back in TearDown().
    HttpSession::setAdditionalCertificateAuthorityFile(FakeVaultrixServer::caFile());
  }
  void TearDown() override {
    // Tasks and endpoints local to a test body are already destroyed here, but their connections
    // may still be winding down. The wait is bounded, so a connection that stays alive shows up as
    // a failed expectation and not as a hang.
    const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
    while (WebSocketSessionTask::liveCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(WebSocketSessionTask::liveCount(), 0u);
    HttpSession::setAdditionalCertificateAuthorityFile(std::nullopt);
  }
};

class WebSocketTaskTest : public WebSocketTestBase {
 protected:
  std::shared_ptr<WebSocketTask> taskFor(const FakeWebSocketEndpoint& endpoint,
                                         std::shared_ptr<RecordingDelegate> delegate,
                                         std::string token = "tok-1") {
    auto task = WebSocketTask::make({endpoint.url(), std::move(token)});
    // Set before the task is handed out, so that even the first report after start() reaches the
    // delegate.
    task->setDelegate(std::move(delegate));
    return task;
  }

  // Starts the task and waits until the endpoint has its authentication.
  void startAndAwaitAuthentication(WebSocketTask& task, const FakeWebSocketEndpoint& endpoint,
                                   std::size_t index = 0) {
    task.start();
    // The index counts the endpoint's connections from 0, so a reconnect to the same endpoint is
    // awaited with 1. A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(endpoint.waitForAuthentication(index));
  }

  // The log has no signal of its own: look again until the lines are there.
  bool logReaches(const std::string& prefix, std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
    // Reaching the count is enough. A test that must rule out further lines checks the exact count
    // itself afterwards.
    while (log_.count(prefix) < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // A fixture member, so it captures from before SetUp() until after TearDown(). Counts therefore
  // cover the whole test and not only the latest step.
  testing::LogLinesCapture log_;
};

TEST_F(WebSocketTaskTest, StartConnectsOnceAuthenticatesAndDeliversInArrivalOrder) {
  FakeWebSocketEndpoint endpoint;
  auto delegate = std::make_shared<RecordingDelegate>(true);
  auto task = taskFor(endpoint, delegate, "tok-first");
  startAndAwaitAuthentication(*task, endpoint);
  // The endpoint having the authentication does not prove that the delegate has been told of the
  // connection, so that report is awaited separately.
  ASSERT_TRUE(delegate->waitForCount(1));

  endpoint.pushText("one");
  endpoint.pushText("two");
  endpoint.pushData({1, 2, 3});
  endpoint.pushText("three");
  ASSERT_TRUE(delegate->waitForCount(5));

  EXPECT_EQ(delegate->events(),
            (Events{"connected", "text one", "text two", "data 3", "text three"}));
  // Reports must come one after another: the pause inside each of them gives a second one time to
  // collide.
  EXPECT_EQ(delegate->overlaps(), 0);
  const Record record = endpoint.record();
  ASSERT_EQ(record.connections.size(), 1u);
  EXPECT_EQ(record.connections[0].authTokens, (std::vector<std::string>{"tok-first"}));
  // Compared as parsed JSON, so the order of the members and the spacing do not matter.
  auto auth = nlohmann::json::parse(record.connections[0].authMessages.at(0));
  EXPECT_EQ(auth, (nlohmann::json{{"command", "ws_auth"}, {"token", "tok-first"}}));
  EXPECT_EQ(log_.count("Connected to websocket successfully"), 1u);
  EXPECT_EQ(log_.count("Got string: two"), 1u);
  // A data message is logged by its size only.
  EXPECT_EQ(log_.count("Got data: 3 bytes"), 1u);
}

// The channel goes through the domain's proxy: with the proxy's credentials
// the tunnel opens; with wrong ones nothing reaches the server around it.
TEST_F(WebSocketTaskTest, ConnectionsGoThroughTheProxyWithItsCredentials) {
  if (!testing::TinyProxy::available()) GTEST_SKIP() << "tinyproxy is not installed";
  testing::TinyProxy proxy("proxyuser", "proxypass");
  FakeWebSocketEndpoint endpoint;
  // A proxy that rejects the credentials must look to the client like a host that cannot be
  // reached.
  const std::string refused = "error " + std::to_string(UrlErrorCode::cannotConnectToHost);
  struct Case {
    const char* password;
    std::string event;
    std::size_t connections;
  };
  // The endpoint is shared and its connection count adds up, so the wrong password has to come
  // first: 0 connections after it, then 1 after the right one.
  for (const auto& c : {Case{"nope", refused, 0}, Case{"proxypass", "connected", 1}}) {
    auto delegate = std::make_shared<RecordingDelegate>(false);
    auto task =
        WebSocketTask::make({endpoint.url(), "tok-1"},
                            ProxySettings{"127.0.0.1", proxy.port(), "proxyuser", c.password});
    task->setDelegate(delegate);
    task->start();
    ASSERT_TRUE(delegate->waitForCount(1)) << c.password;
    EXPECT_EQ(delegate->events().front(), c.event) << c.password;
    EXPECT_EQ(endpoint.record().connections.size(), c.connections) << c.password;
    task->closeSocket();
  }
  // Index 0 is the second task's connection, as the first task never got through the proxy.
  ASSERT_TRUE(endpoint.waitForAuthentication(0));
}

// start() arms one read and the opened connection arms another. With a delegate that arms none,
// two of the three messages are delivered and the third has to wait.
TEST_F(WebSocketTaskTest, StartAndOpenArmOneReadEach) {
  FakeWebSocketEndpoint endpoint;
  auto delegate = std::make_shared<RecordingDelegate>(false);
  auto task = taskFor(endpoint, delegate);
  startAndAwaitAuthentication(*task, endpoint);
  endpoint.pushText("a");
  endpoint.pushText("b");
  endpoint.pushText("c");
  ASSERT_TRUE(delegate->waitForCount(3));
  // Gives a third message time to arrive wrongly; without the pause the comparison could pass too
  // early.
  std::this_thread::sleep_for(test::kSettle);
  EXPECT_EQ(delegate->events(), (Events{"connected", "text a", "text b"}));

  // The third message waited for a read to be armed.
  task->receive();
  ASSERT_TRUE(delegate->waitForCount(4));
  EXPECT_EQ(delegate->events().back(), "text c");
}

TEST_F(WebSocketTaskTest, LostConnectionFailsEveryArmedReadAndLeavesTheTransportOpened) {
  FakeWebSocketEndpoint endpoint;
  auto delegate = std::make_shared<RecordingDelegate>(false);
  auto task = taskFor(endpoint, delegate);
  startAndAwaitAuthentication(*task, endpoint);
  endpoint.drop();
  // One "connected" and one failure for each of the two armed reads make three reports.
  ASSERT_TRUE(delegate->waitForCount(3));
  EXPECT_EQ(delegate->events(), (Events{"connected", kLost, kLost}));
  EXPECT_TRUE(task->opened());
  EXPECT_TRUE(task->hasConnection());
  // A lost connection is not cleared away by itself: the task counts as opened and failed at the
  // same time until closeSocket() is called.
  EXPECT_TRUE(task->failed());

  // Still opened: a new start only arms a read on the failed connection.
  task->start();
  ASSERT_TRUE(delegate->waitForCount(4));
  EXPECT_EQ(delegate->events().back(), kLost);
  EXPECT_EQ(endpoint.record().connections.size(), 1u);
  // Two failures from the first pair of reads and one from the read armed by the second start().
  EXPECT_EQ(log_.count("Receive error: The network connection was lost"), 3u);

  // Closed, the transport holds no failed connection: the next start connects.
  task->closeSocket();
  EXPECT_FALSE(task->failed());
  // Index 1 asks for a second connection at the endpoint, which shows that this start() really
  // connected anew.
  startAndAwaitAuthentication(*task, endpoint, 1);
}

TEST_F(WebSocketTaskTest, WithoutDelegateReadingStopsAfterAMessageAndAFailureIsOnlyLogged) {
  FakeWebSocketEndpoint endpoint;
  auto task = WebSocketTask::make({endpoint.url(), "tok"});
  startAndAwaitAuthentication(*task, endpoint);
  endpoint.pushText("first");
  // Without a delegate the log is the only sign that the message was taken, so the drop waits for
  // it. Dropping earlier could fail both reads.
  ASSERT_TRUE(logReaches("Got string: first", 1));
  endpoint.drop();
  // Of the two armed reads one took the message and the other the failure;
  // nobody arms another.
  ASSERT_TRUE(logReaches("Receive error: ", 1));
  std::this_thread::sleep_for(test::kSettle);
  EXPECT_EQ(log_.count("Receive error: "), 1u);
}

TEST_F(WebSocketTaskTest, TextThatIsNoURLMakesNoConnectionAndNoReport) {
  auto delegate = std::make_shared<RecordingDelegate>(true);
  // The space in the host makes the text unusable as a URL.
  auto task = WebSocketTask::make({"wss://bad host/ws", "tok"});
  task->setDelegate(delegate);
  task->start();
  // The log is awaited because the delegate is expected to hear nothing at all, not even an error.
  ASSERT_TRUE(logReaches("Websocket has no connection.", 1));
  EXPECT_EQ(log_.count("Websocket has no connection. Will not receive messages."), 1u);
  EXPECT_FALSE(task->hasConnection());
  EXPECT_FALSE(task->opened());
  EXPECT_TRUE(delegate->events().empty());
}

TEST_F(WebSocketTaskTest, CloseSocketGoesAwayWithItsReasonAndIsIdleAtOnce) {
  FakeWebSocketEndpoint endpoint;
  auto delegate = std::make_shared<RecordingDelegate>(true);
  auto task = taskFor(endpoint, delegate);
  startAndAwaitAuthentication(*task, endpoint);
  ASSERT_TRUE(delegate->waitForCount(1));

  task->closeSocket();
  // Checked without waiting: the task lets go of its connection inside closeSocket(), while the
  // closing exchange with the server goes on and is awaited below.
  EXPECT_FALSE(task->opened());
  EXPECT_FALSE(task->hasConnection());
  ASSERT_TRUE(endpoint.waitUntil(
      [](const Record& record) { return record.connections.at(0).closeCode.has_value(); }));
  const auto connection = endpoint.record().connections.at(0);
  // 1001 is the WebSocket status code for an endpoint that is going away.
  EXPECT_EQ(*connection.closeCode, 1001);
  EXPECT_EQ(connection.closeReason, "OneVX closed websocket");
  EXPECT_EQ(log_.count("Websocket closed"), 1u);
  // The closed connection's last reports no longer reach the client.
  std::this_thread::sleep_for(test::kSettle);
  EXPECT_EQ(delegate->events(), (Events{"connected"}));
}

TEST_F(WebSocketTaskTest, CloseSocketWithoutConnectionOnlyResetsAndLogs) {
  // Nothing needs to listen at this address, since start() is not called.
  auto task = WebSocketTask::make({"wss://127.0.0.1:1/ws", "tok"});
  task->closeSocket();
  EXPECT_FALSE(task->opened());
  EXPECT_EQ(log_.count("Websocket closed"), 1u);
}

TEST_F(WebSocketTaskTest, ReplacedDetailsGiveTheNextConnectNewURLAndToken) {
  FakeWebSocketEndpoint first;
  FakeWebSocketEndpoint second;
  auto delegate = std::make_shared<RecordingDelegate>(true);
  auto task = taskFor(first, delegate, "tok-old");
  startAndAwaitAuthentication(*task, first);

  // New details leave the open connection alone and count from the next connect. closeSocket() has
  // to come before start(), because a start() on an opened task would only arm another read on the
  // old connection.
  task->infoManager().setWebSocketInfo({second.url(), "tok-new"});
  task->closeSocket();
  startAndAwaitAuthentication(*task, second);
  EXPECT_EQ(second.record().connections.at(0).authTokens, (std::vector<std::string>{"tok-new"}));
  // The first endpoint must still have its single connection with the old token, so nothing was
  // sent there again.
  EXPECT_EQ(first.record().connections.size(), 1u);
  EXPECT_EQ(first.record().connections.at(0).authTokens, (std::vector<std::string>{"tok-old"}));
}

TEST_F(WebSocketTaskTest, ServerCloseReportsDisconnectOnceAndAllowsANewConnect) {
  FakeWebSocketEndpoint endpoint;
  auto delegate = std::make_shared<RecordingDelegate>(true);
  auto task = taskFor(endpoint, delegate);
  startAndAwaitAuthentication(*task, endpoint);
  endpoint.close(1000, "bye");
  ASSERT_TRUE(delegate->waitForCount(2));
  std::this_thread::sleep_for(test::kSettle);
  // An orderly close by the server gives one report without an error, even though reads were still
  // armed. Compare a dropped connection, where each armed read fails.
  EXPECT_EQ(delegate->events(), (Events{"connected", "disconnected"}));
  EXPECT_FALSE(task->opened());
  EXPECT_FALSE(task->hasConnection());
  EXPECT_EQ(log_.count("WS connection closed"), 1u);

  // No closeSocket() is needed here: the server's close has already reset the task, so start()
  // connects again.
  startAndAwaitAuthentication(*task, endpoint, 1);
  ASSERT_TRUE(delegate->waitForCount(3));
  EXPECT_EQ(delegate->events().back(), "connected");
}

TEST_F(WebSocketTaskTest, ServerPingsGetPongs) {
  FakeWebSocketEndpoint endpoint;
  auto task = taskFor(endpoint, std::make_shared<RecordingDelegate>(true));
  startAndAwaitAuthentication(*task, endpoint);
  endpoint.ping();
  endpoint.ping();
  // The task answers pings without any report to the delegate, so the pongs are counted at the
  // endpoint.
  EXPECT_TRUE(
      endpoint.waitUntil([](const Record& record) { return record.connections.at(0).pongs == 2; }));
}

TEST_F(WebSocketTaskTest, TokenThatCannotBeWrittenSendsNoAuthenticationAndStaysOpen) {
  FakeWebSocketEndpoint endpoint;
  auto delegate = std::make_shared<RecordingDelegate>(true);
  // The byte 0xFF cannot occur in valid UTF-8, so this token has no place in a JSON text.
  auto task = taskFor(endpoint, delegate, std::string("tok-\xff"));
  task->start();
  // Waits for the connected report and not for an authentication, because none will come.
  ASSERT_TRUE(delegate->waitForCount(1));
  std::this_thread::sleep_for(test::kSettle);
  const auto connection = endpoint.record().connections.at(0);
  EXPECT_TRUE(connection.open);
  EXPECT_TRUE(connection.authMessages.empty());
  // An authentication that was not sent is also not logged as failed.
  EXPECT_EQ(log_.count("Authentication with ws-server failed"), 0u);
}

TEST_F(WebSocketTaskTest, TheFakeServerHandsOutTheEndpointAndAnswersPingsOnTheChannel) {
  FakeVaultrixServer server;
  FakeWebSocketEndpoint endpoint;
  // Ties the two fakes together, so that the REST call below hands out this endpoint's URL and
  // REST pings come back as pushes on its channel.
  endpoint.serveRealTimeFor(server);
  testing::RestClientFixture fixture(server);
  auto client = fixture.client;
  auto connect = [client] {
    return client->getRTMConnect();
  };
  const WebSocketInfo first = testing::runAwaitable<WebSocketInfo>(connect);
  const WebSocketInfo second = testing::runAwaitable<WebSocketInfo>(connect);
  EXPECT_EQ(first.url, endpoint.url());
  // Each call hands out a fresh token for the same URL. The task below uses the second one, and
  // the pings have to name that same token.
  EXPECT_NE(first.token, second.token);

  auto delegate = std::make_shared<RecordingDelegate>(true);
  auto task = WebSocketTask::make(second);
  task->setDelegate(delegate);
  startAndAwaitAuthentication(*task, endpoint);
  EXPECT_EQ(endpoint.record().connections.at(0).authTokens,
            (std::vector<std::string>{second.token}));
  ASSERT_TRUE(delegate->waitForCount(1));

  auto ping = [client, token = second.token](std::string pingId) {
    // The inner coroutine borrows pingId and the captured client by reference, so it has to finish
    // before the outer lambda returns. The 0 is there only to give runAwaitable a result.
    testing::runAwaitable<int>([&]() -> boost::asio::awaitable<int> {
      co_await client->getRTMPingInternal(token, pingId);
      co_return 0;
    });
  };
  ping("ping-1");
  ASSERT_TRUE(delegate->waitForCount(2));
  // Cuts off the "text " that the delegate puts in front, leaving the frame as it was sent.
  const std::string pushed = delegate->events().back().substr(std::string("text ").size());
  auto parsed = parseEventJSON(pushed);
  // The frame goes through the real parser, which shows that the fake endpoint's ping answer has
  // the form the client takes for a push.
  ASSERT_TRUE(parsed && std::holds_alternative<PushResponseData>(*parsed));
  EXPECT_EQ(std::get<PushResponseData>(*parsed).pingid, "ping-1");

  endpoint.setAnswerRtmPings(false);
  ping("ping-2");
  std::this_thread::sleep_for(test::kSettle);
  // Still only "connected" and the answer to ping-1. The second ping did reach the server, as the
  // record below shows, but nothing was pushed for it.
  EXPECT_EQ(delegate->events().size(), 2u);
  const Record record = endpoint.record();
  EXPECT_EQ(record.rtmPingIds, (std::vector<std::string>{"ping-1", "ping-2"}));
  EXPECT_EQ(record.rtmPingClientIds, (std::vector<std::string>{second.token, second.token}));
}

// Whether a connection is made, by trust and address: the test authority
// trusted (as an extra CA file) or not, a certificate it signed or another,
// and the host the certificate must name.
struct TrustCase {
  const char* name;
  bool trustTestAuthority;
  // True makes the endpoint present a certificate that the test authority did not sign.
  bool untrustedCertificate;
  const char* bindAddress;
  const char* host;
  bool connects;
};

// The base already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class WebSocketTaskTrustTest : public WebSocketTestBase,
                               public ::testing::WithParamInterface<TrustCase> {};

TEST_P(WebSocketTaskTrustTest, ConnectsOnlyToAVerifiedServerOfTheNamedHost) {
  const TrustCase& c = GetParam();
  // Replaces what SetUp() has just set, and must run before the task connects. With nullopt the
  // test authority is no longer trusted.
  HttpSession::setAdditionalCertificateAuthorityFile(
      c.trustTestAuthority ? std::optional(FakeVaultrixServer::caFile()) : std::nullopt);
  FakeWebSocketEndpoint endpoint({c.untrustedCertificate, c.bindAddress});
  auto delegate = std::make_shared<RecordingDelegate>(true);
  auto task = WebSocketTask::make(
      {std::string("wss://") + c.host + ":" + std::to_string(endpoint.port()) + "/ws", "tok"});
  task->setDelegate(delegate);
  task->start();
  if (c.connects) {
    EXPECT_TRUE(endpoint.waitForAuthentication(0));
    ASSERT_TRUE(delegate->waitForCount(1));
    EXPECT_EQ(delegate->events().front(), "connected");
  } else {
    ASSERT_TRUE(delegate->waitForCount(1));
    // A certificate with an unknown signer and one that does not name the host are reported with
    // the same code.
    EXPECT_EQ(delegate->events().front(), kUntrusted);
    EXPECT_TRUE(endpoint.record().connections.empty());
    // The server notices the broken handshake in its own time, so this is awaited. An empty
    // connection list alone would not show that the client had come as far as TLS.
    EXPECT_TRUE(endpoint.waitUntil([](const Record& r) { return r.failedHandshakes == 1; }));
  }
}

// The last row uses a trusted certificate on an address it does not name, so it fails on the host
// check alone. The row before it has the right address but the wrong signer.
INSTANTIATE_TEST_SUITE_P(
    Servers, WebSocketTaskTrustTest,
    ::testing::Values(
        TrustCase{"TrustedAddress", true, false, "127.0.0.1", "127.0.0.1", true},
        TrustCase{"TrustedName", true, false, "127.0.0.1", "localhost", true},
        TrustCase{"SystemAuthoritiesOnly", false, false, "127.0.0.1", "127.0.0.1", false},
        TrustCase{"CertificateOfAnotherAuthority", true, true, "127.0.0.1", "127.0.0.1", false},
        TrustCase{"AddressTheCertificateDoesNotName", true, false, "127.0.0.2", "127.0.0.2",
                  false}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

// Connections that fail before they open: one failed read for each armed read.
struct FailureCase {
  const char* name;
  // Given the refusing endpoint's URL, the URL to connect to.
  std::string (*url)(const std::string& endpointURL);
  // The code expected in the single error report, written by the delegate as "error " and this
  // number.
  int urlErrorCode;
};

class WebSocketTaskFailureTest : public WebSocketTestBase,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebSocketTaskFailureTest, ReportsTheFailureOnTheArmedRead) {
  FakeWebSocketEndpoint endpoint;
  // Set before the task starts, so that the first attempt is already refused.
  endpoint.setRefuseConnections(true);
  auto delegate = std::make_shared<RecordingDelegate>(true);
  auto task = WebSocketTask::make({GetParam().url(endpoint.url()), "tok"});
  task->setDelegate(delegate);
  task->start();
  ASSERT_TRUE(delegate->waitForCount(1));
  std::this_thread::sleep_for(test::kSettle);
  // One report only: the connection never opened, so the read armed on opening does not exist, and
  // the delegate arms a new read after messages but not after errors.
  EXPECT_EQ(delegate->events(), (Events{"error " + std::to_string(GetParam().urlErrorCode)}));
  // The failed connection is kept until the client closes it.
  EXPECT_TRUE(task->opened());
}

INSTANTIATE_TEST_SUITE_P(
    Connections, WebSocketTaskFailureTest,
    ::testing::Values(FailureCase{"UpgradeRefused", [](const std::string& url) { return url; },
                                  UrlErrorCode::badServerResponse},
                      FailureCase{
                          "NobodyListens",
                          [](const std::string&) { return std::string("wss://127.0.0.1:1/ws"); },
                          UrlErrorCode::cannotConnectToHost},
                      FailureCase{"PlainSpeakerMeetsTls",
                                  [](const std::string& url) { return "ws" + url.substr(3); },
                                  UrlErrorCode::badServerResponse},
                      FailureCase{"SchemeIsNoWebSocket",
                                  [](const std::string& url) { return "https" + url.substr(3); },
                                  UrlErrorCode::unsupportedURL}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
