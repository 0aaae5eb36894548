/*
 * Checks the request path of VaultrixREST from end to end: how replies and transport failures
 * become outcomes, and how timeouts, cancellation, connection reuse, headers, cookies, uploads and
 * redirects behave. Most tests script a local fake server, send through a client from
 * RestClientFixture and compare the text made by outcomeOf, then read back what the server
 * recorded. A failure queued with failNext takes precedence over the standing reply, so it must be
 * queued just before the call it is meant for. The last tests call the plugin's error
 * classification, the URL normalisation and the error texts directly, without a server.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Common/Server/VaultrixREST.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/RestClientFixture.h"
#include "tests/fixtures/RunAwaitable.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixServer;
using testing::Fault;
using testing::outcomeOf;
using testing::RestClientFixture;

const char* kPath = "/core/getsystemstatus";
const char* kStatusXml = "<xml><status><appversion>23.1</appversion></status></xml>";

// Hands out a function that sends a new request each time it is called. It holds the shared
// pointer by value, so the client lives at least as long as the function.
std::function<boost::asio::awaitable<VaultrixREST::XmlDocument>()> systemStatusCall(
    std::shared_ptr<VaultrixREST> client) {
  return [client] {
    return client->requestXml(VaultrixTargets::getSystemStatus(), "Failed getting system status: ");
  };
}

TEST(VaultrixRESTTest, EveryReplyKindMapsToItsOutcome) {
  const char* message =
      "<commands><command><type>x</type><result>0</result><message>CLVX-00161: Incorrect "
      "username or password</message></command></commands>";
  // A 401 wins over its XML body. The 400, 429 and 5xx rows are retryable. The 302, 404 and 409
  // rows throw HttpError unless the body has a non-empty command message, which becomes a
  // CustomError instead. A 204 or a 200 that is no XML counts as success without a document, seen
  // as "ok " with no root name after it.
  struct Case {
    const char* label;
    Fault fault;
    std::string expected;
  } cases[] = {
      {"401 even with XML", Fault::withStatus(401, kStatusXml),
       "ServerError SessionError: Session Timeout"},
      {"400", Fault::withStatus(400), "ServerError RetryableError: 400 BAD_REQUEST"},
      {"429", Fault::withStatus(429), "ServerError RetryableError: 429 TOO_MANY_REQUESTS"},
      {"500", Fault::withStatus(500), "ServerError RetryableError: 500 INTERNAL_SERVER_ERROR"},
      {"503", Fault::withStatus(503), "ServerError RetryableError: 503 SERVICE_UNAVAILABLE"},
      {"509", Fault::withStatus(509), "ServerError RetryableError: 509 BANDWIDTH_LIMIT_EXCEEDED"},
      {"599", Fault::withStatus(599), "ServerError RetryableError: 599 NETWORK_CONNECT_TIMEOUT"},
      {"404 without a message", Fault::withStatus(404), "HttpError status 404"},
      {"404 with an empty message",
       Fault::withStatus(404, "<commands><command><message></message></command></commands>"),
       "HttpError status 404"},
      {"409 with a coded message", Fault::withStatus(409, message),
       "CustomError: CLVX-00161: Incorrect username or password"},
      {"302 without a location", Fault::withStatus(302), "HttpError status 302"},
      {"204", Fault::withStatus(204), "ok "},
      {"200 that is no XML", Fault::notXml(), "ok "},
  };
  FakeVaultrixServer server;
  // The standing reply, to which the server returns after each failure queued in the loop.
  server.reply(kPath, kStatusXml);
  RestClientFixture fixture(server);
  EXPECT_EQ(outcomeOf(systemStatusCall(fixture.client)), "ok xml");
  for (const Case& c : cases) {
    server.failNext(kPath, c.fault);
    EXPECT_EQ(outcomeOf(systemStatusCall(fixture.client)), c.expected) << c.label;
  }
}

TEST(VaultrixRESTTest, TransportFailuresMapToRetryableOrStayHttpErrors) {
  FakeVaultrixServer server;
  server.reply(kPath, kStatusXml);
  RestClientFixture fixture(server);
  // One drop is enough: the client has no open connection yet, so libcurl does not repeat the
  // request as it does when a reused connection dies.
  server.failNext(kPath, Fault::drop());
  std::string dropped = outcomeOf(systemStatusCall(fixture.client));
  EXPECT_EQ(dropped.rfind("ServerError RetryableError: The network connection was lost", 0), 0u)
      << dropped;

  int closedPort = 0;
  {
    // Borrows a port and ends its server with the scope, so that nothing should be listening there
    // when the client connects.
    FakeVaultrixServer gone;
    closedPort = gone.port();
  }
  ServerInfo refusedInfo;
  refusedInfo.url = "https://127.0.0.1:" + std::to_string(closedPort);
  auto refused = std::make_shared<VaultrixREST>(refusedInfo, false, ProxyInfo{}, 0);
  std::string refusal = outcomeOf(systemStatusCall(refused));
  EXPECT_EQ(refusal.rfind("ServerError RetryableError: Could not connect to the server", 0), 0u)
      << refusal;

  FakeVaultrixServer untrusted(true);
  ServerInfo untrustedInfo;
  untrustedInfo.url = untrusted.baseURL();
  auto stranger = std::make_shared<VaultrixREST>(untrustedInfo, false, ProxyInfo{}, 0);
  // An untrusted certificate stays an HttpError and does not become a RetryableError. The count of
  // 0 below shows that the connection ended before any request was sent.
  EXPECT_EQ(outcomeOf(systemStatusCall(stranger)),
            "HttpError transport " + std::to_string(UrlErrorCode::serverCertificateUntrusted));
  EXPECT_EQ(untrusted.requestCount(kPath), 0u);
}

TEST(VaultrixRESTTest, AShortTimeoutEndsAHangingRequestAndDetachesThePlugin) {
  FakeVaultrixServer server;
  server.reply(kPath, kStatusXml);
  RestClientFixture fixture(server);
  // Atomic because the callback may run on another thread than the test.
  std::atomic<int> reports{0};
  fixture.client->networkStatusPlugin->setNetworkErrorCallback(
      [&reports](Setting::NetworkConnectionErrorType) -> boost::asio::awaitable<void> {
        ++reports;
        co_return;
      });
  EXPECT_EQ(outcomeOf(systemStatusCall(fixture.client)), "ok xml");
  fixture.client->setRequestTimeout(0.3);
  server.failNext(kPath, Fault::hang());
  auto started = std::chrono::steady_clock::now();
  std::string outcome = outcomeOf(systemStatusCall(fixture.client));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(outcome.rfind("ServerError RetryableError: The request timed out", 0), 0u) << outcome;
  // Lets the held reply go and then waits a little, so that a late report would still be counted.
  server.releaseHangs();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The one report comes from the first, successful call. A timeout is a connection error to
  // isConnectionError, yet the request that timed out adds no report.
  EXPECT_EQ(reports.load(), 1);
}

TEST(VaultrixRESTTest, AnUnusableServerURLStillYieldsAClientThatFailsToConnect) {
  for (const char* url : {"", "not a url"}) {
    ServerInfo info;
    info.url = url;
    auto client = std::make_shared<VaultrixREST>(info, false, ProxyInfo{}, 0);
    // The constructor does not throw on an unusable address. It falls back to the placeholder, and
    // the failure shows only when a request is sent.
    EXPECT_EQ(client->baseURL(), VaultrixREST::placeholderHost);
    client->setRequestTimeout(2);
    std::string outcome = outcomeOf(systemStatusCall(client));
    EXPECT_EQ(outcome.rfind("ServerError RetryableError: ", 0), 0u) << outcome;
  }
}

TEST(VaultrixRESTTest, ACancelledRequestIsFinalAndNeverRetried) {
  FakeVaultrixServer server;
  server.failNext(kPath, Fault::hang(), 5);
  // Three retries are permitted, so the single attempt counted further down cannot come from an
  // exhausted limit.
  RestClientFixture fixture(server, 3);
  std::promise<std::exception_ptr> failed;
  // The callback form returns a task that can be cancelled; the promise carries the exception back
  // to the test.
  auto task = fixture.client->requestXml(
      VaultrixTargets::getSystemStatus(), "Failed: ", [](VaultrixREST::XmlDocument) {},
      [&failed](std::exception_ptr e) { failed.set_value(e); });
  // Without this wait the cancel could come before the request had reached the server.
  ASSERT_TRUE(server.waitForInFlight(kPath, 1));
  task->cancel();
  std::exception_ptr failure = failed.get_future().get();
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& e) {
    EXPECT_TRUE(e.isCancelled());
  } catch (...) {
    ADD_FAILURE() << "not the cancellation";
  }
  // The retry loop hands a cancellation straight back.
  auto client = fixture.client;
  // Replays the recorded cancellation. The co_return is never reached but makes the lambda a
  // coroutine, so the exception is thrown when the attempt is awaited.
  std::function<boost::asio::awaitable<int>()> attempt =
      [failure]() -> boost::asio::awaitable<int> {
    std::rethrow_exception(failure);
    co_return 0;
  };
  int attempts = 0;
  // Captures by reference, which holds because runAwaitable has finished before attempts and
  // attempt go out of scope.
  std::function<boost::asio::awaitable<int>()> counted = [&]() -> boost::asio::awaitable<int> {
    ++attempts;
    co_return co_await attempt();
  };
  EXPECT_THROW(testing::runAwaitable<int>([&] { return client->retryLimited<int>(counted); }),
               HttpError);
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(fixture.delays.empty());
  server.releaseHangs();
}

TEST(VaultrixRESTTest, RequestsOfOneClientReuseTheirConnection) {
  FakeVaultrixServer server;
  server.reply(kPath, kStatusXml);
  RestClientFixture fixture(server);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(outcomeOf(systemStatusCall(fixture.client)), "ok xml");
  auto recorded = server.requestsTo(kPath);
  ASSERT_EQ(recorded.size(), 3u);
  // Equal client ports mean that the requests came over the same connection.
  EXPECT_EQ(recorded[0].remotePort, recorded[1].remotePort);
  EXPECT_EQ(recorded[1].remotePort, recorded[2].remotePort);
}

TEST(VaultrixRESTTest, RequestsCarryTheClientHeadersAndTheirOwn) {
  FakeVaultrixServer server;
  server.reply("/core/getfilelist", "<entries/>");
  ProxyInfo noProxy;
  RestClientFixture fixture(server, 0, noProxy);
  auto client = fixture.client;
  EXPECT_EQ(outcomeOf([client] {
              return client->requestXml(
                  VaultrixTargets::listFilesForPath("/a b", FileSort::name, true, false), "F: ");
            }),
            "ok entries");
  auto recorded = server.requestsTo("/core/getfilelist");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].method, "POST");
  EXPECT_EQ(recorded[0].header("User-Agent"), "Corvexa Quorle macOS");
  EXPECT_EQ(recorded[0].header("VAULTRIX-REQUIRE-AUTH"), "1");
  EXPECT_EQ(recorded[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(recorded[0].header("Proxy-Authorization").has_value());
  EXPECT_EQ(recorded[0].formValue("path"), "/a b");
  EXPECT_EQ(recorded[0].formValue("sortdir"), "1");
}

TEST(VaultrixRESTTest, EverySetCookieIsKeptSentBackPersistedAndReadAfterARestart) {
  FakeVaultrixServer server;
  FakeReply login = FakeReply::xml("<commands/>");
  // The status path requested below lies under /core, so both cookies match it: one by Path=/ and
  // the other by Path=/core.
  login.setCookie("tonidoid=abc; Path=/; Secure; HttpOnly").setCookie("csrf=def; Path=/core");
  server.reply("/core/loginguest", login);
  server.reply(kPath, kStatusXml);
  RestClientFixture fixture(server);
  auto client = fixture.client;
  EXPECT_EQ(outcomeOf([client] {
              return client->requestXml(VaultrixTargets::login(client->serverI), "Login: ");
            }),
            "ok commands");
  ASSERT_EQ(client->cookieStorage->cookieCount(), 2u);
  EXPECT_EQ(outcomeOf(systemStatusCall(client)), "ok xml");
  auto sent = server.requestsTo(kPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cookies,
            (std::map<std::string, std::string>{{"tonidoid", "abc"}, {"csrf", "def"}}));
  EXPECT_EQ(sent[0].headerCount("Cookie"), 1u);

  std::string persisted;
  client->cookiePersister = [&persisted](std::string value) -> boost::asio::awaitable<void> {
    persisted = value;
    co_return;
  };
  testing::runAwaitable<int>([client]() -> boost::asio::awaitable<int> {
    co_await client->persistCookies(4);
    co_return 0;
  });
  // Built from the persisted text alone, the new storage must give back the generation 4 passed to
  // persistCookies and cookies equal to the client's.
  MemoryCookieStorage restarted(persisted);
  EXPECT_EQ(restarted.cookieGeneration(), 4);
  EXPECT_EQ(restarted.cookies(), client->cookieStorage->cookies());
}

TEST(VaultrixRESTTest, UploadStreamsOnePartAndAFailingSourceFailsTheRequest) {
  FakeVaultrixServer server;
  server.reply("/upload", FakeReply::xml("OK"));
  RestClientFixture fixture(server);
  auto client = fixture.client;
  // Sends one upload and waits for the reply. The inner lambda is mutable because it moves the
  // arguments out of its own capture, so it can be run only once.
  auto upload = [client](UploadSource source) {
    // The fields are set by position, so their order must follow the declaration. The closing 11
    // matches the 11 bytes of "hello world" and the length given to the failing reader.
    VaultrixTargets::UploadArguments arguments{std::move(source),
                                               "report.pdf",
                                               "application/pdf",
                                               "/docs",
                                               "2026-01-02 03:04:05",
                                               0,
                                               true,
                                               true,
                                               1700000000,
                                               false,
                                               11};
    return testing::runAwaitable<HttpResponse>(
        [client, arguments]() mutable -> boost::asio::awaitable<HttpResponse> {
          auto target = VaultrixTargets::upload(std::move(arguments));
          co_return co_await client->send(std::move(target));
        });
  };
  EXPECT_EQ(upload(UploadSource::fromBytes("hello world")).body, "OK");
  auto recorded = server.requestsTo("/upload");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].queryValue("path"), "/docs");
  EXPECT_EQ(recorded[0].queryValue("iflastmodified"), "1700000000");
  EXPECT_EQ(recorded[0].header("VAULTRIX-REQUIRE-AUTH"), "1");
  // The part must exist before it is indexed, as the operator[] of a map would create an empty
  // one.
  ASSERT_EQ(recorded[0].parts.count("filedata"), 1u);
  EXPECT_EQ(recorded[0].parts["filedata"].fileName, "report.pdf");
  EXPECT_EQ(recorded[0].parts["filedata"].contentType, "application/pdf");
  EXPECT_EQ(recorded[0].parts["filedata"].content, "hello world");

  auto failing = UploadSource::fromReader(
      [](char*, std::size_t) -> std::size_t { throw std::runtime_error("disk vanished"); }, 11);
  try {
    upload(std::move(failing));
    FAIL();
  } catch (const HttpError& e) {
    ASSERT_TRUE(e.underlying().has_value());
    // The failure of the reader reaches the caller as an HttpError with an underlying code, and
    // the text of the thrown exception is kept in the description.
    EXPECT_EQ(e.underlying()->code, UrlErrorCode::requestBodyStreamExhausted);
    EXPECT_NE(e.localizedDescription().find("disk vanished"), std::string::npos);
  }
}

TEST(VaultrixRESTTest, ARedirectToAnotherHostCarriesNoCookies) {
  FakeVaultrixServer elsewhere;
  elsewhere.reply(kPath, kStatusXml);
  FakeVaultrixServer server;
  FakeReply moved = FakeReply::xml("", 307);
  moved.header("Location", elsewhere.baseURL() + kPath);
  server.reply(kPath, moved);
  RestClientFixture fixture(server);
  auto client = fixture.client;
  client->cookieStorage->setCookie(
      *HTTPCookie::fromSetCookie("sid=secret", server.baseURL() + "/"));
  EXPECT_EQ(outcomeOf(systemStatusCall(client)), "ok xml");
  ASSERT_EQ(server.requestCount(kPath), 1u);
  // The first server did get the cookie, so its absence at the second one comes from the redirect
  // and not from an empty storage.
  EXPECT_EQ(server.requestsTo(kPath)[0].cookies.count("sid"), 1u);
  auto followed = elsewhere.requestsTo(kPath);
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].headerCount("Cookie"), 0u);
}

TEST(VaultrixRESTTest, NetworkStatusPluginReportsSuccessesAndConnectionFailuresOnly) {
  FakeVaultrixServer server;
  server.reply(kPath, kStatusXml);
  RestClientFixture fixture(server);
  // The callback may run on another thread than the test, so both the writing and the final
  // reading of reports hold the lock.
  std::mutex mutex;
  std::vector<int> reports;
  fixture.client->networkStatusPlugin->setNetworkErrorCallback(
      [&](Setting::NetworkConnectionErrorType kind) -> boost::asio::awaitable<void> {
        std::lock_guard lock(mutex);
        reports.push_back(kind);
        co_return;
      });
  outcomeOf(systemStatusCall(fixture.client));
  server.failNext(kPath, Fault::withStatus(500));
  outcomeOf(systemStatusCall(fixture.client));
  // libcurl repeats a request once on a fresh connection when a reused one dies.
  server.failNext(kPath, Fault::drop(), 2);
  outcomeOf(systemStatusCall(fixture.client));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::lock_guard lock(mutex);
  // Three calls but two reports: NoError for the success, nothing for the 500, NetworkError for
  // the dropped connection.
  EXPECT_EQ(reports, (std::vector<int>{Setting::NoError, Setting::NetworkError}));
}

TEST(VaultrixRESTTest, ConnectionErrorTestOfThePlugin) {
  using P = PlatformError;
  // Puts an error beneath one of domain other, so that the classification has to look at the
  // underlying error to find it.
  auto wrapped = [](P inner) {
    P outer;
    outer.domain = P::Domain::other;
    outer.underlying = std::make_shared<P>(std::move(inner));
    return outer;
  };
  // A failed TLS connection and a failed proxy count as connection errors, while a cancellation
  // and an untrusted certificate do not. The ENOENT row shows that the posix domain alone is not
  // enough; the code decides.
  struct Case {
    const char* label;
    P error;
    bool connection;
  } cases[] = {
      {"timed out", P::urlLoading(UrlErrorCode::timedOut, ""), true},
      {"cancelled", P::urlLoading(UrlErrorCode::cancelled, ""), false},
      {"TLS failure", P::urlLoading(UrlErrorCode::secureConnectionFailed, ""), true},
      {"untrusted certificate", P::urlLoading(UrlErrorCode::serverCertificateUntrusted, ""), false},
      {"ECONNRESET", P::posix(ECONNRESET), true},
      {"ENOENT", P::posix(ENOENT), false},
      {"ECONNRESET beneath another error", wrapped(P::posix(ECONNRESET)), true},
      {"proxy failure", P::cfNetwork(CFNetworkErrorCode::httpProxyConnectionFailure, ""), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkStatusPlugin::isConnectionError(&c.error), c.connection) << c.label;
  }
  EXPECT_FALSE(NetworkStatusPlugin::isConnectionError(nullptr));
}

TEST(VaultrixRESTTest, ServerURLNormalisationAndErrorMessages) {
  // The http scheme is replaced by https whatever its letter case. A host without a scheme is kept
  // as it is, while text that is no URL becomes the placeholder.
  std::pair<const char*, std::string> urls[] = {
      {"http://h.example/x", "https://h.example/x"}, {"HTTP://h.example", "https://h.example"},
      {"https://h.example", "https://h.example"},    {"h.example", "h.example"},
      {"", VaultrixREST::placeholderHost},           {"not a url", VaultrixREST::placeholderHost},
  };
  for (const auto& [url, normalised] : urls) {
    ServerInfo info;
    info.url = url;
    EXPECT_EQ(VaultrixREST::normalizedServerURL(info), normalised) << url;
  }
  HttpResponse reply;
  reply.statusCode = 400;
  reply.body = "<commands><command><message>No way</message></command></commands>";
  // With the flag true the message stands alone; with false the status name goes before it.
  // Without a message in the body only the name is left, so 503 gives SERVICE_UNAVAILABLE.
  EXPECT_EQ(VaultrixREST::errorMessage(400, &reply, true), "No way");
  EXPECT_EQ(VaultrixREST::errorMessage(400, &reply, false), "BAD_REQUEST: No way");
  HttpResponse empty;
  EXPECT_EQ(VaultrixREST::errorMessage(503, &empty, false), "SERVICE_UNAVAILABLE");
}

}  // namespace
}  // namespace vx
