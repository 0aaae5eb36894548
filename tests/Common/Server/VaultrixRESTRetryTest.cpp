/*
 * Runs the retry loops of VaultrixREST against a scripted HTTP server and checks the number of
 * requests, the length of each back-off, the re-authentications and the final outcome. Harness
 * joins a server and a client and records what the client calls back with; its run helpers turn
 * the result into a text such as "ok xml" that the tests compare. Failures are queued with
 * failNext before a run and are used up before the standing reply is given. The later tests look
 * at cancellation, the delay formula and the limit on parallel calls.
 */
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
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

const char* kStatusPath = "/core/getsystemstatus";
constexpr std::uint64_t kSecond = 1'000'000'000ULL;

struct Harness {
  explicit Harness(int maxRetry) : fixture(server, maxRetry) {
    server.reply(kStatusPath, "<xml/>");
    // Returns a value ten above the one it was given, so the recorded list shows whether the loop
    // passes each new generation on: 0, then 10, then 20.
    fixture.client->reauthenticateCallback =
        [this](std::int64_t generation) -> boost::asio::awaitable<std::int64_t> {
      generationsSeen.push_back(generation);
      co_return generation + 10;
    };
    fixture.client->networkErrorCallback =
        [this](Setting::NetworkConnectionErrorType kind) -> boost::asio::awaitable<void> {
      reports.push_back(kind);
      co_return;
    };
  }
  std::function<boost::asio::awaitable<VaultrixREST::XmlDocument>()> attempt() {
    auto client = fixture.client;
    return [client] {
      return client->requestXml(VaultrixTargets::getSystemStatus(), "F: ");
    };
  }
  std::string retrying() {
    auto client = fixture.client;
    auto one = attempt();
    return outcomeOf(
        [client, one] { return client->retryLimited<VaultrixREST::XmlDocument>(one); });
  }
  std::string sharing() {
    auto client = fixture.client;
    auto one = attempt();
    return outcomeOf(
        [client, one] { return client->retryLimitedSharing<VaultrixREST::XmlDocument>(one); });
  }

  // Must stay above fixture: members are built in the order of their declaration, and the
  // constructor passes server to fixture.
  FakeVaultrixServer server;
  RestClientFixture fixture;
  std::vector<std::int64_t> generationsSeen;
  std::vector<int> reports;
};

struct Scenario {
  const char* label;
  int maxRetry;
  std::vector<int> statuses;  // scripted failures before the replies succeed
  std::size_t requests;
  std::vector<int> delaySeconds;  // whole seconds of each back-off
  std::size_t reauthentications;
  std::string outcome;
};

TEST(VaultrixRESTRetryTest, RetryingFormFollowsTheBackOffAndReauthenticatesOnce) {
  // The last permitted retry goes out without a back-off. With maxRetry 3 and four 503 replies
  // there are four requests but only the waits of 2 and 4 seconds; with maxRetry 1 the single
  // retry is also the last, so there is no wait. A repeat after a re-authentication has none
  // either.
  const Scenario scenarios[] = {
      {"no retries", 0, {503}, 1, {}, 0, "ServerError RetryableError: 503 SERVICE_UNAVAILABLE"},
      {"no retries, session error",
       0,
       {401},
       1,
       {},
       0,
       "ServerError SessionError: Session Timeout"},
      {"one retry follows at once",
       1,
       {503, 503},
       2,
       {},
       0,
       "ServerError RetryableError: 503 SERVICE_UNAVAILABLE"},
      {"three retries",
       3,
       {503, 503, 503, 503},
       4,
       {2, 4},
       0,
       "ServerError RetryableError: 503 SERVICE_UNAVAILABLE"},
      {"recovers", 3, {500}, 2, {2}, 0, "ok xml"},
      {"session error, then success", 3, {401}, 2, {}, 1, "ok xml"},
      {"second session error is final",
       3,
       {401, 401},
       2,
       {},
       1,
       "ServerError SessionError: Session Timeout"},
      {"not retryable", 3, {404}, 1, {}, 0, "HttpError status 404"},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.label);
    Harness h(s.maxRetry);
    for (int status : s.statuses) h.server.failNext(kStatusPath, Fault::withStatus(status));
    EXPECT_EQ(h.retrying(), s.outcome);
    EXPECT_EQ(h.server.requestCount(kStatusPath), s.requests);
    ASSERT_EQ(h.fixture.delays.size(), s.delaySeconds.size());
    for (std::size_t i = 0; i < s.delaySeconds.size(); ++i) {
      EXPECT_GE(h.fixture.delays[i], s.delaySeconds[i] * kSecond);
      // A back-off may exceed its power of two by up to one second, so 4 is accepted from 4 to 5
      // seconds.
      EXPECT_LE(h.fixture.delays[i], (s.delaySeconds[i] + 1) * kSecond);
    }
    EXPECT_EQ(h.generationsSeen.size(), s.reauthentications);
    // Only a re-authentication reports; this loop adds nothing of its own.
    EXPECT_EQ(h.reports.size(), 2 * s.reauthentications);
  }
}

TEST(VaultrixRESTRetryTest, SharingLoopReauthenticatesOnEveryAttemptAndReportsSuccess) {
  Harness h(3);
  h.server.failNext(kStatusPath, Fault::withStatus(401), 4);
  EXPECT_EQ(h.sharing(), "ServerError SessionError: Session Timeout");
  EXPECT_EQ(h.server.requestCount(kStatusPath), 4u);
  // Four attempts give three re-authentications, because the fourth failure is final. The retrying
  // form gives up at the second 401 instead.
  EXPECT_EQ(h.generationsSeen, (std::vector<std::int64_t>{0, 10, 20}));
  EXPECT_EQ(h.fixture.delays.size(), 2u);

  Harness ok(3);
  ok.server.failNext(kStatusPath, Fault::withStatus(503));
  EXPECT_EQ(ok.sharing(), "ok xml");
  // A recovery from a 503 is reported once here, whereas the retrying form expects no report for a
  // recovery from a 500.
  EXPECT_EQ(ok.reports, (std::vector<int>{Setting::NoError}));
}

TEST(VaultrixRESTRetryTest, SharingLoopWithoutAnOwnerFailsBeforeAnyRequest) {
  FakeVaultrixServer server;
  ServerInfo info;
  info.url = server.baseURL();
  // Lives on the stack and not in a shared_ptr, so the sharing loop finds no owner that it could
  // hold on to.
  VaultrixREST unowned(info, false, ProxyInfo{}, 3);
  std::function<boost::asio::awaitable<int>()> attempt = []() -> boost::asio::awaitable<int> {
    co_return 1;
  };
  try {
    testing::runAwaitable<int>([&] { return unowned.retryLimitedSharing<int>(attempt); });
    FAIL();
  } catch (const CustomError& e) {
    EXPECT_STREQ(e.what(), "retryLimited lost self");
  }
}

TEST(VaultrixRESTRetryTest, ACancelledBackOffEndsTheRun) {
  Harness h(3);
  h.server.failNext(kStatusPath, Fault::withStatus(503), 4);
  // The co_return is never reached but makes the lambda a coroutine, so the exception comes out
  // when the delay is awaited.
  h.fixture.client->delayFunction = [](std::uint64_t) -> boost::asio::awaitable<void> {
    throw boost::system::system_error(boost::asio::error::operation_aborted);
    co_return;
  };
  EXPECT_EQ(h.retrying().rfind("other: ", 0), 0u);
  EXPECT_EQ(h.server.requestCount(kStatusPath), 1u);
}

TEST(VaultrixRESTRetryTest, DelayGrowsByPowersOfTwoUpToTheCap) {
  // Attempt 8 gives 256 seconds; attempt 9 would give 512 and is cut to 300. Attempt 40 takes a
  // power whose count of nanoseconds no longer fits into 64 bits.
  std::pair<int, std::uint64_t> cases[] = {{0, 1}, {1, 2}, {2, 4}, {8, 256}, {9, 300}, {40, 300}};
  for (const auto& [attempt, seconds] : cases) {
    std::uint64_t delay = VaultrixREST::getDelayInNanoseconds(attempt);
    if (seconds == 300) {
      EXPECT_EQ(delay, VaultrixREST::maxDelayNanoseconds) << attempt;
    } else {
      EXPECT_GE(delay, seconds * kSecond) << attempt;
      EXPECT_LE(delay, (seconds + 1) * kSecond) << attempt;
    }
  }
}

TEST(VaultrixRESTRetryTest, AtMostThreeCallsOfOneClientReachTheServerPerQueue) {
  FakeVaultrixServer server;
  server.reply(kStatusPath, "<xml/>");
  server.failNext(kStatusPath, Fault::hang(), 6);
  RestClientFixture fixture(server);
  auto client = fixture.client;
  std::vector<std::future<std::string>> calls;
  for (int i = 0; i < 6; ++i) {
    calls.push_back(std::async(std::launch::async, [client] {
      return outcomeOf([client] {
        std::function<boost::asio::awaitable<VaultrixREST::XmlDocument>()> op = [client] {
          return client->requestXml(VaultrixTargets::getSystemStatus(), "F: ");
        };
        return client->queuedForeground<VaultrixREST::XmlDocument>(op);
      });
    }));
  }
  ASSERT_TRUE(server.waitForInFlight(kStatusPath, 3));
  // Gives a fourth call time to arrive; without the pause a peak of three could just mean that the
  // others were late.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.peakConcurrency(kStatusPath), 3);
  // Calls let in after a release hang as well, so the releasing goes on until six requests have
  // arrived.
  while (server.requestCount(kStatusPath) < 6) {
    server.releaseHangs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  server.releaseHangs();
  for (auto& call : calls) EXPECT_EQ(call.get(), "ok xml");
  EXPECT_EQ(server.peakConcurrency(kStatusPath), 3);
}

}  // namespace
}  // namespace vx
