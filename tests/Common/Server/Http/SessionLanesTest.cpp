#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Common/Server/Http/HttpSession.h"
#include "Common/Server/Http/SessionLanes.h"
#include "tests/Common/Server/Http/SessionRequests.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

using test::answered;
using test::getOf;
using test::plainSession;
using testing::FakeVaultrixServer;
using testing::Fault;

constexpr auto kPatience = test::kReplyPatience;

// The outcome of requests started on a session, and the threads their
// completions ran on. A completion that comes after a failed test ended finds
// its state still there.
class Outcomes {
 public:
  explicit Outcomes(std::size_t count) : state_(std::make_shared<State>()) {
    state_->results.resize(count);
    for (auto& result : state_->results) futures_.push_back(result.get_future());
  }
  HttpCompletion completion(std::size_t index) {
    return [state = state_, index](HttpResult result) {
      std::lock_guard lock(state->mutex);
      state->threads.insert(std::this_thread::get_id());
      state->results.at(index).set_value(std::move(result));
    };
  }
  std::future<HttpResult>& operator[](std::size_t index) { return futures_.at(index); }
  std::set<std::thread::id> threads() {
    std::lock_guard lock(state_->mutex);
    return state_->threads;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::promise<HttpResult>> results;
    std::set<std::thread::id> threads;
  };
  std::shared_ptr<State> state_;
  std::vector<std::future<HttpResult>> futures_;
};

TEST(SessionLanesTest, OneRequestAtATimeKeepsOneThreadAndABurstSpreadsOverAll) {
  FakeVaultrixServer server;
  server.reply("/one", "<xml/>");
  server.reply("/held", "<xml/>");
  HttpSession session = plainSession();

  Outcomes oneByOne(5);
  for (std::size_t i = 0; i < 5; ++i) {
    session.start(getOf(server, "/one"), oneByOne.completion(i));
    ASSERT_TRUE(answered(oneByOne[i])) << "request " << i;
  }
  EXPECT_EQ(oneByOne.threads().size(), 1u);

  // The first thread's share, then one more for each other thread.
  const std::size_t lanes = CurlMultiLoop::laneCount();
  const std::size_t burstSize = SessionLanes::kSpreadAt + lanes - 1;
  server.failNext("/held", Fault::hang(), static_cast<int>(burstSize));
  Outcomes burst(burstSize);
  for (std::size_t i = 0; i < burstSize; ++i) {
    session.start(getOf(server, "/held"), burst.completion(i));
  }
  ASSERT_TRUE(server.waitForInFlight("/held", static_cast<int>(burstSize)));
  server.releaseHangs();
  for (std::size_t i = 0; i < burstSize; ++i) EXPECT_TRUE(answered(burst[i])) << "request " << i;
  EXPECT_EQ(burst.threads().size(), lanes);
  // The first of them ran where the requests one at a time ran.
  EXPECT_TRUE(burst.threads().count(*oneByOne.threads().begin()));
}

TEST(SessionLanesTest, ARequestOnAnotherThreadIsCancelledAloneAndOutlivesTheSession) {
  FakeVaultrixServer server;
  server.reply("/held", "<xml/>");
  auto session = std::make_unique<HttpSession>(plainSession());
  constexpr int kBurst = SessionLanes::kSpreadAt + 1;
  server.failNext("/held", Fault::hang(), kBurst);
  Outcomes burst(kBurst);
  std::vector<std::shared_ptr<RequestHandle>> handles;
  for (std::size_t i = 0; i < kBurst; ++i) {
    handles.push_back(session->start(getOf(server, "/held"), burst.completion(i)));
  }
  ASSERT_TRUE(server.waitForInFlight("/held", kBurst));
  // The last went to another thread (where there is one): the first was full.
  handles.back()->cancel();
  auto& cancelled = burst[kBurst - 1];
  ASSERT_EQ(cancelled.wait_for(kPatience), std::future_status::ready);
  auto outcome = cancelled.get();
  const auto* failure = std::get_if<HttpError>(&outcome);
  ASSERT_NE(failure, nullptr);
  ASSERT_TRUE(failure->underlying());
  EXPECT_EQ(failure->underlying()->code, UrlErrorCode::cancelled);
  for (std::size_t i = 0; i + 1 < kBurst; ++i) {
    EXPECT_EQ(burst[i].wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  }
  // The session may go before its requests end; they end all the same.
  session.reset();
  server.releaseHangs();
  for (std::size_t i = 0; i + 1 < kBurst; ++i) EXPECT_TRUE(answered(burst[i])) << "request " << i;
}

}  // namespace
}  // namespace vx
