#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>

#include "Common/Server/Http/ConnectivityWait.h"
#include "Common/Server/Http/HttpSession.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

using std::chrono::milliseconds;

HttpError transportFailure(int urlCode, int socketErrno = 0) {
  std::shared_ptr<const PlatformError> socket;
  if (socketErrno != 0) socket = std::make_shared<PlatformError>(PlatformError::posix(socketErrno));
  return HttpError::transport(PlatformError::urlLoading(urlCode, "failed", socket), "https://x");
}

TEST(ConnectivityWaitTest, OnlyAMissingNetworkCountsAsNoConnectivity) {
  struct Row {
    const char* name;
    HttpResult result;
    bool waits;
  };
  const Row rows[] = {
      {"name not resolved", transportFailure(UrlErrorCode::cannotFindHost), true},
      {"lookup failed", transportFailure(UrlErrorCode::dnsLookupFailed), true},
      {"offline", transportFailure(UrlErrorCode::notConnectedToInternet), true},
      {"network unreachable", transportFailure(UrlErrorCode::cannotConnectToHost, ENETUNREACH),
       true},
      {"host unreachable", transportFailure(UrlErrorCode::cannotConnectToHost, EHOSTUNREACH), true},
      {"refused", transportFailure(UrlErrorCode::cannotConnectToHost, ECONNREFUSED), false},
      {"connect failed", transportFailure(UrlErrorCode::cannotConnectToHost), false},
      {"reset", transportFailure(UrlErrorCode::networkConnectionLost, ECONNRESET), false},
      {"timed out", transportFailure(UrlErrorCode::timedOut), false},
      {"cancelled", transportFailure(UrlErrorCode::cancelled), false},
      {"status", HttpError::status(HttpResponse{503, {}, "", ""}), false},
      {"reply", HttpResponse{200, {}, "", ""}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ConnectivityWait::isWithoutConnectivity(row.result), row.waits) << row.name;
  }
}

// Attempts that fail with the given results in turn, then succeed.
struct ScriptedAttempts {
  std::vector<HttpResult> failures;
  std::atomic<int> made{0};

  ConnectivityWait::StartAttempt starter() {
    return [this](HttpRequest, HttpCompletion done) {
      const int index = made++;
      if (index < static_cast<int>(failures.size())) {
        done(failures[index]);
      } else {
        done(HttpResponse{200, {}, "ok", ""});
      }
      return std::make_shared<RequestHandle>(nullptr, 0);
    };
  }
};

std::future<HttpResult> startWaiting(ScriptedAttempts& attempts, milliseconds limit,
                                     milliseconds pause,
                                     std::shared_ptr<ConnectivityWait>* handle = nullptr) {
  auto promise = std::make_shared<std::promise<HttpResult>>();
  auto future = promise->get_future();
  auto wait = ConnectivityWait::start(attempts.starter(), limit, pause, HttpRequest{},
                                      [promise](HttpResult result) { promise->set_value(result); });
  if (handle) *handle = wait;
  return future;
}

int urlCodeOf(const HttpResult& result) {
  const auto* error = std::get_if<HttpError>(&result);
  return error && error->underlying() ? error->underlying()->code : 0;
}

TEST(ConnectivityWaitTest, TriesAgainUntilTheNetworkIsBack) {
  ScriptedAttempts attempts;
  attempts.failures = {transportFailure(UrlErrorCode::cannotFindHost),
                       transportFailure(UrlErrorCode::cannotConnectToHost, ENETUNREACH)};
  auto done = startWaiting(attempts, std::chrono::seconds(10), milliseconds(5));
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(done.get()));
  EXPECT_EQ(attempts.made, 3);
}

TEST(ConnectivityWaitTest, ARefusedConnectionFailsAtOnce) {
  ScriptedAttempts attempts;
  attempts.failures = {transportFailure(UrlErrorCode::cannotConnectToHost, ECONNREFUSED)};
  auto done = startWaiting(attempts, std::chrono::seconds(10), milliseconds(5));
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(urlCodeOf(done.get()), UrlErrorCode::cannotConnectToHost);
  EXPECT_EQ(attempts.made, 1);
}

TEST(ConnectivityWaitTest, GivesUpWithTheLastFailureAtTheTimeLimit) {
  ScriptedAttempts attempts;
  attempts.failures.assign(1000, transportFailure(UrlErrorCode::cannotFindHost));
  const auto started = std::chrono::steady_clock::now();
  auto done = startWaiting(attempts, milliseconds(100), milliseconds(20));
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(urlCodeOf(done.get()), UrlErrorCode::cannotFindHost);
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(80));
  EXPECT_GE(attempts.made, 2);
  EXPECT_LE(attempts.made, 6);
}

TEST(ConnectivityWaitTest, ACancelEndsThePauseAtOnce) {
  ScriptedAttempts attempts;
  attempts.failures.assign(10, transportFailure(UrlErrorCode::cannotFindHost));
  std::shared_ptr<ConnectivityWait> wait;
  auto done = startWaiting(attempts, std::chrono::seconds(60), milliseconds(30'000), &wait);
  wait->cancel();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(urlCodeOf(done.get()), UrlErrorCode::cancelled);
  EXPECT_EQ(attempts.made, 1);
}

// The session's own requests: a name that never resolves.
std::pair<HttpResult, std::size_t> requestUnresolvedName(bool waitsForConnectivity) {
  testing::LogLinesCapture log;
  SessionConfiguration configuration;
  configuration.waitsForConnectivity = waitsForConnectivity;
  configuration.requestTimeoutSeconds = 0.3;
  configuration.connectivityRetryInterval = milliseconds(50);
  const HttpSession session(configuration);
  HttpRequest request;
  request.url = "https://no-such-host.invalid/core/getsystemstatus";
  std::promise<HttpResult> promise;
  auto done = promise.get_future();
  session.start(request, [&promise](HttpResult result) { promise.set_value(std::move(result)); });
  EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  HttpResult result = done.get();
  return {std::move(result), log.count("Waiting for connectivity: ")};
}

TEST(ConnectivityWaitTest, ASessionThatWaitsForConnectivitySpendsItsTimeOutTrying) {
  const auto started = std::chrono::steady_clock::now();
  const auto [waited, retries] = requestUnresolvedName(true);
  EXPECT_EQ(urlCodeOf(waited), UrlErrorCode::cannotFindHost);
  EXPECT_GE(retries, 2u);
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(250));

  const auto [failed, none] = requestUnresolvedName(false);
  EXPECT_EQ(urlCodeOf(failed), UrlErrorCode::cannotFindHost);
  EXPECT_EQ(none, 0u);
}

}  // namespace
}  // namespace vx
