#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Backend/Handlers/CallStatus.h"
#include "Backend/Handlers/StreamSendError.h"
#include "Common/Utilities/OneShotContinuation.h"
#include "Platform/Executors.h"

namespace vx {

// One server-streaming call, as its coroutine sees it: the frame of every
// Stelvo and StelvoMac stream.
//
//   boost::asio::awaitable<grpc::Status> getSettingsStreamBody(
//       GetSettingsParams request, std::shared_ptr<StreamCall<Settings>> call);
//
//   grpc::ServerWriteReactor<Settings>* StelvoServiceProvider::GetSettingsStream(
//       grpc::CallbackServerContext* context, const GetSettingsParams* request) {
//     return startStream<Settings>(request, getSettingsStreamBody);
//   }
//
// The body runs as a coroutine on the worker pool with its own copy of the
// request; the status it returns (or status 13 with the plain description of
// the error it throws) ends the call once the messages sent before have gone
// out. Long-lived streams run their passes through runGenerationLoop
// (GenerationLoop.h).
//
// send() is never awaited: messages wait in an outgoing queue with one write in
// flight. A message that cannot go out (the write failed, the client cancelled,
// the call ended) sets the call's send-failed flag and reaches its completion
// with a StreamSendError; a failed write fails every message queued behind it,
// and every later send fails at once. Completions run on a gRPC thread or on
// the sender's own: keep them short, and start a task for anything more.
//
// The coroutine holds this object, never the gRPC reactor: the reactor is
// freed by gRPC once the call is done, and a cancelled call is finished at
// once (so a server can shut down while its streams wait for a wake-up); the
// coroutine learns of it through its next send and ends at its next wake-up.
template <class Reply>
class StreamCall : public std::enable_shared_from_this<StreamCall<Reply>> {
 public:
  // Called once per message: no failure when written, else why not.
  using SendCompletion = std::function<void(const std::exception_ptr& failure)>;

  void send(Reply message, SendCompletion completion = {});

  // Ends the call with `status` once every message sent before has gone out;
  // only the first finish counts.
  void finish(grpc::Status status);

  // For a stream whose messages are made by others, one per event, and not
  // by passes that wait for the client: a send that finds `messages` messages
  // or `bytes` bytes already waiting behind the one in flight closes the call
  // as a failed write does. Those messages and this one fail; a client that
  // has stopped reading holds no more than that. Unset, the backlog is
  // unbounded.
  void limitBacklog(std::size_t messages, std::size_t bytes);

  // Set by the first message that did not reach the client.
  bool sendFailed() const { return sendFailed_.load(std::memory_order_acquire); }

  // Resumes once every message sent so far has gone out or failed, or nothing
  // can go out any more. A stream that waits here before it builds its next
  // message holds at most one message for a client that reads slowly or not
  // at all, and that client gets the newest state rather than every one in
  // between. One waiter at a time.
  boost::asio::awaitable<void> drained();

  // The gRPC side of the call; made by startStream, freed by gRPC's OnDone.
  class Reactor;

 private:
  struct Outgoing {
    Reply message;
    SendCompletion completion;
    std::size_t bytes = 0;  // counted only under a backlog limit
  };
  // What the reactor is to do once the lock is released.
  struct Step {
    grpc::ServerWriteReactor<Reply>* reactor = nullptr;
    const Reply* write = nullptr;
    std::optional<grpc::Status> finish;

    void run() const;
  };

  void attach(grpc::ServerWriteReactor<Reply>* reactor);
  // Under the lock, with a write in flight: whether `bytes` more would pass
  // the backlog limit.
  bool backlogFullLocked(std::size_t bytes) const;
  // Under the lock: every message behind the one in flight, taken out.
  std::vector<Outgoing> takeWaitingLocked();
  void onWriteDone(bool ok);
  void onCancel();
  void onDone();
  // Under the lock: the finish asked for, once no write is in flight.
  Step finishIfIdleLocked();
  // Under the lock: why nothing can be sent any more.
  const char* closedReasonLocked() const;
  void fail(std::vector<Outgoing> messages, const char* reason);
  // Under the lock: the drained() waiter, once it may go on.
  std::shared_ptr<OneShotContinuation<>> drainedWaiterLocked();
  // Counts `count` completions that were taken out under the lock as run;
  // the drained() waiter, once it may go on.
  std::shared_ptr<OneShotContinuation<>> settle(std::size_t count);
  static void resume(const std::shared_ptr<OneShotContinuation<>>& waiter);
  void complete(const SendCompletion& completion, const char* failureReason);

  mutable std::mutex lock_;
  grpc::ServerWriteReactor<Reply>* reactor_ = nullptr;  // none once gRPC is done
  std::deque<Outgoing> outgoing_;                       // the front one is in flight
  bool writing_ = false;
  std::optional<std::size_t> backlogMessages_;
  std::size_t backlogBytes_ = 0;
  std::size_t waitingBytes_ = 0;    // of the messages behind the one in flight
  const char* closedBy_ = nullptr;  // set once nothing can go out any more
  std::optional<grpc::Status> finishWanted_;
  bool finishIssued_ = false;
  std::atomic<bool> sendFailed_{false};
  std::shared_ptr<OneShotContinuation<>> drainedWaiter_;
  // Completions taken out of outgoing_ that have not run yet: the stream is
  // not drained before its senders have learnt how their messages went.
  std::size_t settling_ = 0;
};

template <class Reply>
class StreamCall<Reply>::Reactor : public grpc::ServerWriteReactor<Reply> {
 public:
  explicit Reactor(std::shared_ptr<StreamCall> call) : call_(std::move(call)) {
    call_->attach(this);
  }

  void OnWriteDone(bool ok) override { call_->onWriteDone(ok); }
  void OnCancel() override { call_->onCancel(); }
  void OnDone() override {
    call_->onDone();
    delete this;
  }

 private:
  std::shared_ptr<StreamCall> call_;
};

namespace detail {

template <class Reply, class Request, class Body>
boost::asio::awaitable<void> runStreamBody(Body body, Request request,
                                           std::shared_ptr<StreamCall<Reply>> call) {
  grpc::Status status;
  std::exception_ptr failure;
  try {
    auto run = body(std::move(request), call);
    status = co_await std::move(run);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    status = failureStatus(failure);
  }
  call->finish(std::move(status));
}

}  // namespace detail

// Starts the stream's body on the worker pool and hands gRPC its reactor. The
// body is any callable `boost::asio::awaitable<grpc::Status>(Request,
// std::shared_ptr<StreamCall<Reply>>)`.
template <class Reply, class Request, class Body>
grpc::ServerWriteReactor<Reply>* startStream(const Request* request, Body body) {
  auto call = std::make_shared<StreamCall<Reply>>();
  auto* reactor = new typename StreamCall<Reply>::Reactor(call);
  boost::asio::co_spawn(platform::poolExecutor(),
                        detail::runStreamBody<Reply>(std::move(body), *request, std::move(call)),
                        boost::asio::detached);
  return reactor;
}

template <class Reply>
void StreamCall<Reply>::Step::run() const {
  if (reactor == nullptr) {
    return;
  }
  if (write != nullptr) {
    reactor->StartWrite(write);
  } else if (finish) {
    reactor->Finish(*finish);
  }
}

template <class Reply>
void StreamCall<Reply>::attach(grpc::ServerWriteReactor<Reply>* reactor) {
  std::lock_guard guard(lock_);
  reactor_ = reactor;
}

template <class Reply>
void StreamCall<Reply>::limitBacklog(std::size_t messages, std::size_t bytes) {
  std::lock_guard guard(lock_);
  backlogMessages_ = messages;
  backlogBytes_ = bytes;
}

template <class Reply>
bool StreamCall<Reply>::backlogFullLocked(std::size_t bytes) const {
  return backlogMessages_ &&
         (outgoing_.size() - 1 >= *backlogMessages_ || waitingBytes_ + bytes > backlogBytes_);
}

template <class Reply>
std::vector<typename StreamCall<Reply>::Outgoing> StreamCall<Reply>::takeWaitingLocked() {
  std::vector<Outgoing> waiting;
  if (outgoing_.size() > 1) {
    waiting.assign(std::make_move_iterator(std::next(outgoing_.begin())),
                   std::make_move_iterator(outgoing_.end()));
    outgoing_.erase(std::next(outgoing_.begin()), outgoing_.end());
  }
  waitingBytes_ = 0;
  return waiting;
}

template <class Reply>
void StreamCall<Reply>::send(Reply message, SendCompletion completion) {
  const char* refusal = nullptr;
  Step step;
  std::vector<Outgoing> dropped;
  {
    std::lock_guard guard(lock_);
    refusal = closedReasonLocked();
    const std::size_t bytes = backlogMessages_ ? message.ByteSizeLong() : 0;
    if (refusal == nullptr && writing_ && backlogFullLocked(bytes)) {
      // The write in flight stays: gRPC holds its message until it ends.
      closedBy_ = "The client does not read its messages";
      dropped = takeWaitingLocked();
      settling_ += dropped.size();
      refusal = closedBy_;
    }
    if (refusal == nullptr) {
      outgoing_.push_back(Outgoing{std::move(message), std::move(completion), bytes});
      if (!writing_) {
        // The reactor outlives this write: its finish waits for the write's end.
        writing_ = true;
        step.reactor = reactor_;
        step.write = &outgoing_.front().message;
      } else {
        waitingBytes_ += bytes;
      }
    }
  }
  if (refusal != nullptr) {
    // A refused message completes here, on the sender's thread, and its
    // completion may wake the body, which ends the stream on another thread
    // and lets go of the call while this send still settles the refusal.
    const auto keep = this->shared_from_this();
    complete(completion, refusal);
    const std::size_t settled = dropped.size();
    fail(std::move(dropped), refusal);
    resume(settle(settled));
    return;
  }
  step.run();
}

template <class Reply>
void StreamCall<Reply>::finish(grpc::Status status) {
  Step step;
  {
    std::lock_guard guard(lock_);
    if (finishWanted_) {
      return;
    }
    finishWanted_ = std::move(status);
    step = finishIfIdleLocked();
  }
  step.run();
}

template <class Reply>
boost::asio::awaitable<void> StreamCall<Reply>::drained() {
  auto start = [this](std::shared_ptr<OneShotContinuation<>> continuation) {
    {
      std::lock_guard guard(lock_);
      drainedWaiter_ = std::move(continuation);
      continuation = drainedWaiterLocked();
    }
    resume(continuation);
  };
  auto wait = awaitContinuation<>(std::move(start), "stream drained");
  co_await std::move(wait);
}

template <class Reply>
std::shared_ptr<OneShotContinuation<>> StreamCall<Reply>::drainedWaiterLocked() {
  if (settling_ == 0 && (outgoing_.empty() || closedReasonLocked() != nullptr)) {
    return std::move(drainedWaiter_);
  }
  return nullptr;
}

template <class Reply>
std::shared_ptr<OneShotContinuation<>> StreamCall<Reply>::settle(std::size_t count) {
  std::lock_guard guard(lock_);
  settling_ -= count;
  return drainedWaiterLocked();
}

template <class Reply>
void StreamCall<Reply>::resume(const std::shared_ptr<OneShotContinuation<>>& waiter) {
  if (waiter) {
    waiter->resume();
  }
}

template <class Reply>
void StreamCall<Reply>::onWriteDone(bool ok) {
  std::optional<Outgoing> written;
  std::vector<Outgoing> dropped;
  const char* reason = nullptr;
  Step step;
  std::size_t settled = 0;
  {
    std::lock_guard guard(lock_);
    if (!outgoing_.empty()) {
      written.emplace(std::move(outgoing_.front()));
      outgoing_.pop_front();
      if (!outgoing_.empty()) waitingBytes_ -= outgoing_.front().bytes;
    }
    if (!ok && closedBy_ == nullptr) {
      closedBy_ = "Writing to the client failed";
    }
    if (closedBy_ != nullptr) {
      dropped.assign(std::make_move_iterator(outgoing_.begin()),
                     std::make_move_iterator(outgoing_.end()));
      outgoing_.clear();
      waitingBytes_ = 0;
    }
    reason = closedBy_;
    if (!outgoing_.empty()) {
      step.reactor = reactor_;
      step.write = &outgoing_.front().message;
    } else {
      writing_ = false;
      step = finishIfIdleLocked();
    }
    settled = (written ? 1 : 0) + dropped.size();
    settling_ += settled;
  }
  step.run();
  if (written) {
    complete(written->completion, ok ? nullptr : reason);
  }
  fail(std::move(dropped), reason);
  resume(settle(settled));
}

template <class Reply>
void StreamCall<Reply>::onCancel() {
  Step step;
  std::shared_ptr<OneShotContinuation<>> waiter;
  {
    std::lock_guard guard(lock_);
    if (closedBy_ == nullptr) {
      closedBy_ = "The client cancelled the call";
    }
    if (!finishWanted_) {
      finishWanted_ = grpc::Status::CANCELLED;
    }
    step = finishIfIdleLocked();
    waiter = drainedWaiterLocked();
  }
  step.run();
  resume(waiter);
}

template <class Reply>
void StreamCall<Reply>::onDone() {
  std::vector<Outgoing> dropped;
  const char* reason = nullptr;
  std::size_t settled = 0;
  {
    std::lock_guard guard(lock_);
    reactor_ = nullptr;
    writing_ = false;
    dropped.assign(std::make_move_iterator(outgoing_.begin()),
                   std::make_move_iterator(outgoing_.end()));
    outgoing_.clear();
    waitingBytes_ = 0;
    reason = closedReasonLocked();
    settled = dropped.size();
    settling_ += settled;
  }
  fail(std::move(dropped), reason);
  resume(settle(settled));
}

template <class Reply>
typename StreamCall<Reply>::Step StreamCall<Reply>::finishIfIdleLocked() {
  Step step;
  if (finishWanted_ && !finishIssued_ && !writing_ && reactor_ != nullptr) {
    finishIssued_ = true;
    step.reactor = reactor_;
    step.finish = *finishWanted_;
  }
  return step;
}

template <class Reply>
const char* StreamCall<Reply>::closedReasonLocked() const {
  if (closedBy_ != nullptr) {
    return closedBy_;
  }
  if (finishWanted_ || reactor_ == nullptr) {
    return "The call has ended";
  }
  return nullptr;
}

template <class Reply>
void StreamCall<Reply>::fail(std::vector<Outgoing> messages, const char* reason) {
  for (const auto& message : messages) {
    complete(message.completion, reason);
  }
}

template <class Reply>
void StreamCall<Reply>::complete(const SendCompletion& completion, const char* failureReason) {
  std::exception_ptr failure;
  if (failureReason != nullptr) {
    sendFailed_.store(true, std::memory_order_release);
    failure = std::make_exception_ptr(StreamSendError(failureReason));
  }
  if (completion) {
    completion(failure);
  }
}

}  // namespace vx
