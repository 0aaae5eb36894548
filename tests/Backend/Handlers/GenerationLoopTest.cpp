#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "Backend/Handlers/GenerationLoop.h"
#include "Common/Utilities/ContinuationWaiters.h"
#include "tests/Backend/Handlers/ScriptedProvider.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

using test::numbered;
using test::ScriptedServer;

// A stream on its own waiters whose every pass sends its number; the status
// the loop returns is kept for the test, which a cancelled client never sees.
class GenerationLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.provider().streamBody = [this](GetTransfersStreamParams,
                                           std::shared_ptr<StreamCall<RpcTransfers>> call)
        -> boost::asio::awaitable<grpc::Status> {
      const Leaving leaving{bodyLeft_};
      auto pass = [this](StreamCall<RpcTransfers>& stream) -> boost::asio::awaitable<void> {
        const int n = passes_++;
        if (n == throwAtPass_) throw std::runtime_error("Reading data failed");
        if (n == wakeDuringPass_) waiters_->notifyAll();
        const int unsent = sent_ - gone_;
        if (unsent > mostUnsentAtAPass_) mostUnsentAtAPass_ = unsent;
        RpcTransfers message = numbered(n);
        message.mutable_transfers(0)->set_relpath(std::string(padding_, 'x'));
        ++sent_;
        stream.send(std::move(message), [this](const std::exception_ptr&) { ++gone_; });
        if (n < selfWakingPasses_) waiters_->notifyAll();
        co_return;
      };
      auto loop = runGenerationLoop(std::move(call), waiters_, std::move(pass), "Error sending");
      grpc::Status status = co_await std::move(loop);
      ended_.set_value(status);
      co_return status;
    };
  }

  // No body outlives the test: once the client has gone, wake-ups end it.
  void TearDown() override {
    context_.TryCancel();
    if (reader_ && !finished_) finish();
    EXPECT_TRUE(test::eventually([&] {
      waiters_->notifyAll();
      return bodyLeft_.load();
    }));
  }

  struct Leaving {
    std::atomic<bool>& left;
    ~Leaving() { left = true; }
  };

  void open() { reader_ = stub_->GetTransfersStream(&context_, GetTransfersStreamParams()); }
  std::int64_t next() {
    RpcTransfers message;
    EXPECT_TRUE(reader_->Read(&message));
    return message.transfers_size() == 1 ? message.transfers(0).id() : -1;
  }
  grpc::Status finish() {
    RpcTransfers message;
    while (reader_->Read(&message)) {
    }
    finished_ = true;
    return reader_->Finish();
  }
  // Wakes the loop; true once its pass has run, false once the loop has ended.
  bool wakeForPass() {
    const int before = passes_;
    waiters_->notifyAll();
    EXPECT_TRUE(test::eventually([&] { return passes_ > before || bodyLeft_; }));
    return !bodyLeft_;
  }

  std::shared_ptr<ContinuationWaiters> waiters_ = std::make_shared<ContinuationWaiters>();
  std::atomic<int> passes_{0};
  int throwAtPass_ = -1;
  int wakeDuringPass_ = -1;
  // Passes below this number wake the loop themselves once they have sent.
  int selfWakingPasses_ = 0;
  std::size_t padding_ = 0;
  std::atomic<int> sent_{0};
  std::atomic<int> gone_{0};
  std::atomic<int> mostUnsentAtAPass_{0};
  std::promise<grpc::Status> ended_;
  std::atomic<bool> bodyLeft_{false};
  bool finished_ = false;
  ScriptedServer server_;
  std::unique_ptr<Stelvo::Stub> stub_ = server_.stub();
  grpc::ClientContext context_;
  std::unique_ptr<grpc::ClientReader<RpcTransfers>> reader_;
};

TEST_F(GenerationLoopTest, SendsAtTheStartAndAfterEveryWakeUp) {
  open();
  EXPECT_EQ(next(), 0);
  waiters_->notifyAll();
  EXPECT_EQ(next(), 1);
  waiters_->notifyAll();
  EXPECT_EQ(next(), 2);
}

// The generation is read before the first pass, so a change made while the
// first message is being built is not lost.
TEST_F(GenerationLoopTest, ChangeDuringThePassRunsTheNextPassWithoutAnotherWakeUp) {
  wakeDuringPass_ = 0;
  open();
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(next(), 1);
}

// A client that has gone is noticed by the failed send of the next pass; the
// stream ends at the wake-up after that, never with success.
TEST_F(GenerationLoopTest, GoneClientEndsTheLoopAtTheWakeUpAfterTheFailedSend) {
  open();
  EXPECT_EQ(next(), 0);
  context_.TryCancel();
  auto ended = ended_.get_future();
  // The server learns of the cancel on its own time: wake the loop until its
  // send has failed and the wake-up after that has ended it.
  int passesAfterCancel = 0;
  while (wakeForPass() && passesAfterCancel < 1000) {
    ++passesAfterCancel;
  }
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_GE(passesAfterCancel, 1) << "ended without the failed send of a pass";
  const grpc::Status status = ended.get();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Error sending");
}

// Changes come faster than the messages go out: every pass waits until the
// message before has gone, so a client that reads slowly (or, stalled, not at
// all) never has messages piling up for it, and it ends with the newest state.
TEST_F(GenerationLoopTest, APassWaitsUntilTheMessageBeforeHasGoneOut) {
  constexpr int kPasses = 20;
  selfWakingPasses_ = kPasses;
  padding_ = 256 * 1024;
  open();
  for (int n = 0; n <= kPasses; ++n) {
    ASSERT_EQ(next(), n);
  }
  EXPECT_EQ(mostUnsentAtAPass_, 0);
}

TEST_F(GenerationLoopTest, PassThatThrowsEndsTheStreamWithItsDescription) {
  throwAtPass_ = 1;
  open();
  EXPECT_EQ(next(), 0);
  waiters_->notifyAll();
  const grpc::Status status = finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Reading data failed");
}

}  // namespace
}  // namespace vx
