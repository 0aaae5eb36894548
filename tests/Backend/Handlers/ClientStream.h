#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "tests/fixtures/BackendChild.h"

namespace vx::test {

// The client side of one server stream, with a deadline so that a missing
// message fails the test instead of hanging it. `open` makes the reader on
// the stream's own context:
//
//   ClientStream<Reply> stream([&](grpc::ClientContext& c) { return stub->M(&c, request); });
template <class Reply>
class ClientStream {
 public:
  template <class Open>
  explicit ClientStream(Open open, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    context_.set_deadline(std::chrono::system_clock::now() + deadline);
    reader_ = open(context_);
  }
  ~ClientStream() {
    context_.TryCancel();
    finish();
  }
  ClientStream(const ClientStream&) = delete;
  ClientStream& operator=(const ClientStream&) = delete;

  // The next message, or none when the stream ended.
  std::optional<Reply> next() {
    Reply message;
    if (!reader_->Read(&message)) return std::nullopt;
    return message;
  }
  // Reads to the end and gives the final status.
  grpc::Status finish() {
    if (!status_) {
      Reply ignored;
      while (reader_->Read(&ignored)) {
      }
      status_ = reader_->Finish();
    }
    return *status_;
  }
  void cancel() { context_.TryCancel(); }

 private:
  grpc::ClientContext context_;
  std::unique_ptr<grpc::ClientReader<Reply>> reader_;
  std::optional<grpc::Status> status_;
};

// The first message of a stream that sends only after a wake-up. A wake-up
// that comes before the stream's task has read its generation is not its
// wake-up, and nothing tells a client when that read has happened: `wake` is
// repeated until the message arrives (false when none came). Each later
// wake-up made after a message has been read is then seen.
template <class Reply>
bool firstMessageAfterWakeUps(ClientStream<Reply>& stream, const std::function<void()>& wake) {
  std::atomic<bool> received{false};
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    received = stream.next().has_value();
    ended = true;
  });
  const bool arrived = eventually([&] {
    if (!ended) wake();
    return ended.load();
  });
  reader.join();
  return arrived && received;
}

}  // namespace vx::test
