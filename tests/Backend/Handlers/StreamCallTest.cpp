#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/StreamSendError.h"
#include "Common/Utilities/ContinuationWaiters.h"
#include "Common/Utilities/OneShotContinuation.h"
#include "tests/Backend/Handlers/ScriptedProvider.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

using test::numbered;
using test::ScriptedServer;

// What the completions of one stream's sends reported.
struct SendRecord {
  std::atomic<int> written{0};
  std::atomic<int> failed{0};
  std::mutex lock;
  std::vector<std::string> reasons;

  StreamCall<RpcTransfers>::SendCompletion completion() {
    return [this](const std::exception_ptr& failure) {
      if (!failure) {
        ++written;
        return;
      }
      try {
        std::rethrow_exception(failure);
      } catch (const StreamSendError& error) {
        std::lock_guard guard(lock);
        reasons.emplace_back(error.what());
      }
      ++failed;
    };
  }
  int completed() const { return written + failed; }
};

std::unique_ptr<grpc::ClientReader<RpcTransfers>> openStream(Stelvo::Stub& stub,
                                                             grpc::ClientContext& context) {
  return stub.GetTransfersStream(&context, GetTransfersStreamParams());
}

TEST(StreamCallTest, BacklogSentWithoutWaitingArrivesInOrderBeforeTheStatus) {
  constexpr int kMessages = 300;
  ScriptedServer server;
  SendRecord record;
  server.provider().streamBody =
      [&](GetTransfersStreamParams,
          std::shared_ptr<StreamCall<RpcTransfers>> call) -> boost::asio::awaitable<grpc::Status> {
    for (int n = 0; n < kMessages; ++n) {
      call->send(numbered(n), record.completion());
    }
    co_return internalError("done");
  };
  auto stub = server.stub();
  grpc::ClientContext context;
  auto reader = openStream(*stub, context);
  RpcTransfers message;
  int received = 0;
  while (reader->Read(&message)) {
    ASSERT_EQ(message.transfers(0).id(), received);
    ++received;
  }
  const grpc::Status status = reader->Finish();
  EXPECT_EQ(received, kMessages);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "done");
  EXPECT_TRUE(test::eventually([&] { return record.written == kMessages; }));
  EXPECT_EQ(record.failed, 0);
}

// A client that leaves in the middle of a backlog: every queued message
// reaches its completion exactly once, those that did not go out as failures,
// and the call's flag is set.
TEST(StreamCallTest, ClientCancellingMidBacklogFailsEveryMessageNotWritten) {
  constexpr int kMessages = 2000;
  for (int round = 0; round < 3; ++round) {
    ScriptedServer server;
    SendRecord record;
    std::promise<std::shared_ptr<StreamCall<RpcTransfers>>> started;
    server.provider().streamBody = [&](GetTransfersStreamParams,
                                       std::shared_ptr<StreamCall<RpcTransfers>> call)
        -> boost::asio::awaitable<grpc::Status> {
      started.set_value(call);
      // Large enough that the transport cannot take the whole backlog at once.
      const std::string padding(2048, 'x');
      for (int n = 0; n < kMessages; ++n) {
        auto message = numbered(n);
        message.mutable_transfers(0)->set_relpath(padding);
        call->send(std::move(message), record.completion());
      }
      co_return internalError("done");
    };
    auto stub = server.stub();
    auto context = std::make_unique<grpc::ClientContext>();
    auto reader = openStream(*stub, *context);
    RpcTransfers message;
    for (int n = 0; n < 3 && reader->Read(&message); ++n) {
    }
    context->TryCancel();
    while (reader->Read(&message)) {
    }
    EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
    auto call = started.get_future().get();
    ASSERT_TRUE(test::eventually([&] { return record.completed() == kMessages; }))
        << record.completed();
    EXPECT_GT(record.failed, 0);
    EXPECT_TRUE(call->sendFailed());
    reader.reset();
    context.reset();
    server.stop();
    EXPECT_EQ(record.completed(), kMessages) << "a completion ran twice";
  }
}

TEST(StreamCallTest, SendAfterTheClientLeftFailsAtOnce) {
  struct Outcome {
    std::atomic<bool> done{false};
    std::string why;
    std::thread::id thread;
  };
  ScriptedServer server;
  auto waiters = std::make_shared<ContinuationWaiters>();
  std::atomic<bool> failedInsideSend{false};
  std::promise<std::string> reason;
  server.provider().streamBody =
      [&](GetTransfersStreamParams,
          std::shared_ptr<StreamCall<RpcTransfers>> call) -> boost::asio::awaitable<grpc::Status> {
    call->send(numbered(0));
    std::uint64_t generation = waiters->generation();
    for (;;) {
      auto wake = waiters->wait(generation);
      generation = co_await std::move(wake);
      // A written message completes later, on a gRPC thread.
      auto outcome = std::make_shared<Outcome>();
      call->send(numbered(1), [outcome](const std::exception_ptr& failure) {
        outcome->why = failure ? errorDescription(failure) : "";
        outcome->thread = std::this_thread::get_id();
        outcome->done.store(true, std::memory_order_release);
      });
      // A send that failed on a gRPC thread (a write under way when the client
      // left) is not the case at hand: the next send must fail inside.
      if (outcome->done.load(std::memory_order_acquire) && !outcome->why.empty() &&
          outcome->thread == std::this_thread::get_id()) {
        failedInsideSend = call->sendFailed();
        reason.set_value(outcome->why);
        co_return internalError("gone");
      }
    }
  };
  auto stub = server.stub();
  grpc::ClientContext context;
  auto reader = openStream(*stub, context);
  RpcTransfers message;
  ASSERT_TRUE(reader->Read(&message));
  context.TryCancel();
  auto told = reason.get_future();
  // The server learns of the cancel on its own time; wake the body until its
  // send is refused.
  ASSERT_TRUE(test::eventually([&] {
    waiters->notifyAll();
    return told.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
  }));
  // A write that was under way when the client left may fail first.
  const std::string why = told.get();
  EXPECT_TRUE(why == "The client cancelled the call" || why == "Writing to the client failed")
      << why;
  EXPECT_TRUE(failedInsideSend);
  while (reader->Read(&message)) {
  }
  reader->Finish();
}

// A send refused inside send() completes there, and its completion may wake
// the body, which then ends the stream on another thread and lets go of the
// call while send() is still settling the refusal.
TEST(StreamCallTest, CallOutlivesARefusedSendWhoseCompletionEndsTheStream) {
  ScriptedServer server;
  auto waiters = std::make_shared<ContinuationWaiters>();
  std::atomic<bool> bodyEnded{false};
  std::atomic<bool> refusedSendReturned{false};
  server.provider().streamBody =
      [&](GetTransfersStreamParams,
          std::shared_ptr<StreamCall<RpcTransfers>> call) -> boost::asio::awaitable<grpc::Status> {
    call->send(numbered(0));
    std::uint64_t generation = waiters->generation();
    for (;;) {
      auto wake = waiters->wait(generation);
      generation = co_await std::move(wake);
      // The woken body may free this lambda while its send still runs: what
      // is used after the send is taken onto the stack first.
      auto sendOne = [&, call](std::shared_ptr<OneShotContinuation<bool>> continuation) {
        auto* const ended = &bodyEnded;
        auto* const returned = &refusedSendReturned;
        const auto sender = std::this_thread::get_id();
        const auto refused = std::make_shared<std::atomic<bool>>(false);
        call->send(numbered(1),
                   [refused, continuation, sender, ended](const std::exception_ptr& failure) {
                     // A write that failed on a gRPC thread is not the case at hand.
                     *refused = failure && std::this_thread::get_id() == sender;
                     continuation->resume(refused->load());
                     if (*refused) {
                       // Held here while the woken body ends and its task lets go of the call.
                       test::eventually([&] { return ended->load(); });
                       std::this_thread::sleep_for(std::chrono::milliseconds(100));
                     }
                   });
        if (*refused) returned->store(true);
      };
      auto sent = awaitContinuation<bool>(std::move(sendOne), "test send");
      if (co_await std::move(sent)) {
        bodyEnded = true;
        co_return internalError("gone");
      }
    }
  };
  auto stub = server.stub();
  grpc::ClientContext context;
  auto reader = openStream(*stub, context);
  RpcTransfers message;
  ASSERT_TRUE(reader->Read(&message));
  context.TryCancel();
  EXPECT_TRUE(test::eventually([&] {
    waiters->notifyAll();
    return bodyEnded.load();
  }));
  EXPECT_TRUE(test::eventually([&] { return refusedSendReturned.load(); }));
  while (reader->Read(&message)) {
  }
  reader->Finish();
}

TEST(StreamCallTest, FirstFinishWinsAndLaterSendsFail) {
  ScriptedServer server;
  SendRecord record;
  server.provider().streamBody =
      [&](GetTransfersStreamParams,
          std::shared_ptr<StreamCall<RpcTransfers>> call) -> boost::asio::awaitable<grpc::Status> {
    call->send(numbered(0), record.completion());
    call->finish(internalError("first"));
    call->send(numbered(1), record.completion());
    co_return internalError("second");
  };
  auto stub = server.stub();
  grpc::ClientContext context;
  auto reader = openStream(*stub, context);
  RpcTransfers message;
  ASSERT_TRUE(reader->Read(&message));
  EXPECT_EQ(message.transfers(0).id(), 0);
  EXPECT_FALSE(reader->Read(&message));
  const grpc::Status status = reader->Finish();
  EXPECT_EQ(status.error_message(), "first");
  EXPECT_TRUE(test::eventually([&] { return record.completed() == 2; }));
  EXPECT_EQ(record.written, 1);
  EXPECT_EQ(record.reasons, std::vector<std::string>{"The call has ended"});
}

TEST(StreamCallTest, ThrowingBodyEndsTheStreamWithItsDescription) {
  ScriptedServer server;
  server.provider().streamBody =
      [](GetTransfersStreamParams,
         std::shared_ptr<StreamCall<RpcTransfers>>) -> boost::asio::awaitable<grpc::Status> {
    throw std::runtime_error("Domain not specified");
    co_return grpc::Status::OK;
  };
  auto stub = server.stub();
  grpc::ClientContext context;
  auto reader = openStream(*stub, context);
  RpcTransfers message;
  EXPECT_FALSE(reader->Read(&message));
  const grpc::Status status = reader->Finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Domain not specified");
}

// A stream parked on its waiters still lets the server stop: stopping cancels
// the call, and the cancel finishes it.
TEST(StreamCallTest, ServerWithParkedStreamsStopsWithoutHanging) {
  auto server = std::make_unique<ScriptedServer>();
  auto waiters = std::make_shared<ContinuationWaiters>();
  std::atomic<bool> bodyEnded{false};
  server->provider().streamBody =
      [&, waiters](
          GetTransfersStreamParams,
          std::shared_ptr<StreamCall<RpcTransfers>> call) -> boost::asio::awaitable<grpc::Status> {
    call->send(numbered(0));
    auto wake = waiters->wait(waiters->generation());
    co_await std::move(wake);
    bodyEnded = true;
    co_return internalError("woken");
  };
  auto stub = server->stub();
  std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
  std::vector<std::unique_ptr<grpc::ClientReader<RpcTransfers>>> readers;
  for (int n = 0; n < 3; ++n) {
    contexts.push_back(std::make_unique<grpc::ClientContext>());
    readers.push_back(openStream(*stub, *contexts.back()));
    RpcTransfers message;
    ASSERT_TRUE(readers.back()->Read(&message));
  }
  auto stopped = std::async(std::launch::async, [&] { server->stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the server waits for its parked streams";
  EXPECT_FALSE(bodyEnded);
  for (auto& reader : readers) {
    RpcTransfers message;
    while (reader->Read(&message)) {
    }
    EXPECT_FALSE(reader->Finish().ok());
  }
  // The bodies leave at their next wake-up; their call is long gone.
  waiters->notifyAll();
  EXPECT_TRUE(test::eventually([&] { return bodyEnded.load(); }));
  server.reset();
}

}  // namespace
}  // namespace vx
