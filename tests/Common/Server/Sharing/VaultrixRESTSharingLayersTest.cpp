/*
 * Checks how the layers around a sharing call work together: session renewal, the retry loop with
 * its waits and reports, and the queue that lets three calls of one client run at once. A call
 * that reads a share and one that deletes a share stand in for the rest. The concurrency tests
 * hold requests open in the fake server and wait until the server or the queue shows a known state
 * before they go on, which makes the order of requests predictable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Common/Utilities/ContinuationWaiters.h"
#include "tests/Common/Server/Sharing/SharingCallCases.h"
#include "tests/fixtures/SharingReplies.h"

namespace vx {
namespace {

using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::Fault;
using Kinds = std::vector<Setting::NetworkConnectionErrorType>;

constexpr const char* kSharePath = "/core/getshareforid";
constexpr const char* kDeletePath = "/core/deleteshare";

// A client of maxRetry 3 whose re-authentications are recorded: each returns
// the generation it was given plus one.
struct Harness {
  Harness() {
    server.reply(kSharePath, testing::shareReply());
    server.on(kDeletePath, [](const testing::RecordedRequest& request) {
      // Shares "1" to "3" are refused, the others deleted.
      const auto id = request.formValue("shareid").value_or("");
      // The comparison is by characters, not by number: "4" and "A" sort after "3" and are
      // deleted, but an id such as "10" would be refused.
      return testing::FakeReply::xml(
          testing::commandReplyWith(id >= "1" && id <= "3" ? "0" : "1", "m"));
    });
    // A starting value other than zero shows that the generation is really read from the storage:
    // the first re-authentication must be given 7.
    client->cookieStorage->setCookieGeneration(7);
    client->reauthenticateCallback =
        [this](std::int64_t generation) -> boost::asio::awaitable<std::int64_t> {
      // Guards the list against callbacks on different threads. The coroutine does not suspend
      // while it holds the lock, so the same thread releases it.
      std::lock_guard lock(mutex);
      generations.push_back(generation);
      co_return generation + 1;
    };
  }
  // Relies on the second entry of sharingCalls being the call that goes to kSharePath; reordering
  // that list would break the tests that use this.
  std::string getShare() { return testing::outcomeOf(client, testing::sharingCalls()[1]); }
  // Runs the call on its own thread, so a test can hold several open at once. The copied pointer
  // keeps the client alive until the call ends. A ServerError becomes its bare description,
  // without the prefix outcomeOf adds, while other exceptions come out of the future's get().
  std::future<std::string> deleteLater(std::string shareId) {
    auto rest = client.client;
    return std::async(std::launch::async, [rest, shareId] {
      try {
        std::function<boost::asio::awaitable<CommandResult>()> call = [rest, shareId] {
          return rest->queuedDeleteShare(shareId);
        };
        return "ok " + std::to_string(testing::runAwaitable<CommandResult>(call).result);
      } catch (const ServerError& e) {
        return e.desc();
      }
    });
  }
  std::vector<std::string> shareIdsSent(const char* path) const {
    std::vector<std::string> ids;
    for (const auto& request : server.requestsTo(path)) {
      ids.push_back(request.formValue("shareid").value_or("?"));
    }
    return ids;
  }
  // Polls for about five seconds at most. The final comparison is for equality, so a request too
  // many also returns false.
  bool waitForRequests(const char* path, std::size_t count) const {
    for (int i = 0; i < 1000 && server.requestCount(path) < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return server.requestCount(path) == count;
  }
  bool waitForWaiting(std::size_t count) const {
    for (int i = 0; i < 1000; ++i) {
      if (client->limitedTaskQueueForForegroundOps.waitingTasks() == count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The client refers to the server, so the server has to be declared before it.
  FakeVaultrixServer server;
  FakeServerClient client{server, 3};
  std::mutex mutex;
  std::vector<std::int64_t> generations;
};

void expectWaits(const std::vector<std::uint64_t>& seconds, std::size_t count) {
  // A failed ASSERT leaves only this helper, not the calling test, but it does keep the index
  // accesses below within range.
  ASSERT_EQ(seconds.size(), count);
  // 2^k s plus up to one second, in whole seconds.
  if (count > 0) {
    EXPECT_TRUE(seconds[0] == 2 || seconds[0] == 3) << seconds[0];
  }
  if (count > 1) {
    EXPECT_TRUE(seconds[1] == 4 || seconds[1] == 5) << seconds[1];
  }
}

TEST(VaultrixRESTSharingLayersTest, AnExpiredSessionIsRenewedOnceWithTheGenerationReadFirst) {
  Harness h;
  h.server.failNext(kSharePath, Fault::withStatus(401));
  EXPECT_EQ(h.getShare(), "ok share shareid value, meta done/");
  EXPECT_EQ(h.server.requestCount(kSharePath), 2u);
  EXPECT_EQ(h.generations, std::vector<std::int64_t>{7});
  // The loop reports around the re-authentication, which reports itself too.
  EXPECT_EQ(h.client.reportedKinds(), (Kinds{Setting::SessionError, Setting::SessionError,
                                             Setting::NoError, Setting::NoError}));
  expectWaits(h.client.delaySeconds(), 1);
}

TEST(VaultrixRESTSharingLayersTest, ASessionThatStaysExpiredFailsAfterFourRequests) {
  Harness h;
  // Four 401 replies use up all tries. The three gaps between them each need a re-authentication,
  // but only the first two also have a wait.
  h.server.failNext(kSharePath, Fault::withStatus(401), 4);
  EXPECT_EQ(h.getShare(), "ServerError SessionError: Session Timeout");
  EXPECT_EQ(h.server.requestCount(kSharePath), 4u);
  // Each re-authentication is given what the one before returned.
  EXPECT_EQ(h.generations, (std::vector<std::int64_t>{7, 8, 9}));
  expectWaits(h.client.delaySeconds(), 2);
}

TEST(VaultrixRESTSharingLayersTest, RetryableFailuresWaitTwiceAndTheLastTryFollowsAtOnce) {
  Harness h;
  // Three faults leave the fourth and last try to succeed. The retryable failures are not
  // reported; only the final success is.
  h.server.failNext(kSharePath, Fault::withStatus(503), 3);
  EXPECT_EQ(h.getShare(), "ok share shareid value, meta done/");
  EXPECT_EQ(h.server.requestCount(kSharePath), 4u);
  expectWaits(h.client.delaySeconds(), 2);
  EXPECT_EQ(h.client.reportedKinds(), Kinds{Setting::NoError});
  EXPECT_TRUE(h.generations.empty());
}

TEST(VaultrixRESTSharingLayersTest, ANonRetryableFailureEndsAtOnceWithoutWaitOrReport) {
  Harness h;
  // Share "1" is refused by the harness, which gives a failure that the retry loop must pass on
  // unchanged.
  EXPECT_EQ(h.deleteLater("1").get(), "Cannot deleteShare for shareId: 1 - result 0");
  EXPECT_EQ(h.server.requestCount(kDeletePath), 1u);
  EXPECT_TRUE(h.client.delaySeconds().empty());
  EXPECT_TRUE(h.client.reportedKinds().empty());
}

TEST(VaultrixRESTSharingLayersTest, AClientThatNothingHoldsAnyLongerMakesNoAttempt) {
  FakeVaultrixServer server;
  server.reply(kSharePath, testing::shareReply());
  // Owned by no shared pointer: to the retry loop the client is already gone.
  VaultrixREST orphan(FakeServerClient::accountOn(server, Setting::UsernamePassword), false, {}, 3);
  bool reported = false;
  orphan.networkErrorCallback =
      [&](Setting::NetworkConnectionErrorType) -> boost::asio::awaitable<void> {
    reported = true;
    co_return;
  };
  std::function<boost::asio::awaitable<std::string>()> call = [&] {
    return testing::sharingCalls()[1].run(orphan);
  };
  try {
    testing::runAwaitable<std::string>(call);
    ADD_FAILURE() << "the call went through";
  } catch (const CustomError& e) {
    EXPECT_STREQ(e.what(), "retryLimited lost self");
  }
  // With no request and no report, the loop must have noticed the lost client before its first
  // try.
  EXPECT_EQ(server.requestCount(kSharePath), 0u);
  EXPECT_FALSE(reported);
}

TEST(VaultrixRESTSharingLayersTest, ThreeCallsOfOneClientAtOnceTheOthersOldestFirst) {
  Harness h;
  // One held request for each of the six calls, so no call can finish before the test releases it.
  h.server.failNext(kDeletePath, Fault::hang(), 6);
  std::vector<std::future<std::string>> calls;
  for (int i = 1; i <= 3; ++i) {
    calls.push_back(h.deleteLater(std::to_string(i)));
    // Waiting for each call to reach the server before starting the next fixes the order in which
    // the slots are taken.
    ASSERT_TRUE(h.server.waitForInFlight(kDeletePath, i));
  }
  for (int i = 4; i <= 6; ++i) {
    calls.push_back(h.deleteLater(std::to_string(i)));
    // With three calls running, call 4 makes one waiting, call 5 two and call 6 three. Waiting for
    // each count fixes their order in the queue.
    ASSERT_TRUE(h.waitForWaiting(i - 3));
  }
  EXPECT_EQ(h.server.requestCount(kDeletePath), 3u);
  // Each release ends one held call (the first a refused one); the oldest
  // waiting call takes its slot.
  for (std::size_t admitted = 4; admitted <= 6; ++admitted) {
    // Only one slot is freed per round, so the newest request must come from the call that has
    // waited longest: "4", then "5", then "6".
    h.server.releaseOneHang();
    ASSERT_TRUE(h.waitForRequests(kDeletePath, admitted));
    EXPECT_EQ(h.shareIdsSent(kDeletePath).back(), std::to_string(admitted));
  }
  // Calls were let in one by one as others ended, so three are still held here and need releasing
  // before their results can be read.
  h.server.releaseHangs();
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(
        calls[i - 1].get(),
        i <= 3 ? "Cannot deleteShare for shareId: " + std::to_string(i) + " - result 0" : "ok 1");
  }
  // The peak shows that the limit was reached and never exceeded; the running count below shows
  // that refused calls gave their slots back too.
  EXPECT_EQ(h.server.peakConcurrency(kDeletePath), 3);
  EXPECT_EQ(h.client->limitedTaskQueueForForegroundOps.runningTasks(), 0);
}

TEST(VaultrixRESTSharingLayersTest, ACallInItsBackOffKeepsItsSlot) {
  Harness h;
  ContinuationWaiters gate;
  std::promise<void> sleeping;
  // Replaces the real wait with one the test ends itself. The promise can be set only once, so
  // this works only while a single back-off takes place.
  h.client->delayFunction = [&](std::uint64_t) -> boost::asio::awaitable<void> {
    sleeping.set_value();
    co_await gate.wait(0);
  };
  // Faults are used up in order: the 503 goes to A, and the two hangs to B and C in whichever
  // order they arrive.
  h.server.failNext(kDeletePath, Fault::withStatus(503));
  h.server.failNext(kDeletePath, Fault::hang(), 2);
  auto first = h.deleteLater("A");
  // B and C must not start before A has used the 503 and is in its back-off, or one of them would
  // get that fault instead.
  sleeping.get_future().wait();
  auto second = h.deleteLater("B");
  auto third = h.deleteLater("C");
  ASSERT_TRUE(h.server.waitForInFlight(kDeletePath, 2));
  auto fourth = h.deleteLater("D");
  // D has to wait although only two requests are in flight, which shows that the sleeping A still
  // holds the third slot.
  ASSERT_TRUE(h.waitForWaiting(1));
  EXPECT_EQ(h.server.requestCount(kDeletePath), 3u);
  gate.notifyAll();
  // A's retry is the fourth request. When it ends, its slot goes to D, whose request is the fifth,
  // while B and C are still held.
  ASSERT_TRUE(h.waitForRequests(kDeletePath, 5));
  h.server.releaseHangs();
  for (auto* call : {&first, &second, &third, &fourth}) EXPECT_EQ(call->get(), "ok 1");
  const auto ids = h.shareIdsSent(kDeletePath);
  EXPECT_EQ(ids[3], "A");
  EXPECT_EQ(ids[4], "D");
}

}  // namespace
}  // namespace vx
