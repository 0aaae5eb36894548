#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <thread>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Handlers/StreamCall.h"
#include "Backend/Handlers/UnaryTask.h"
#include "tests/Backend/Handlers/DispatchServer.h"

namespace vx::test {

// The Stelvo provider with two methods whose bodies a test gives: AddEvent as
// a task-backed unary call (optionally checked, or started on the dispatching
// thread), GetTransfersStream as a server stream. Every other method is the
// backend's own.
class ScriptedProvider : public StelvoServiceProvider {
 public:
  using UnaryBody = std::function<boost::asio::awaitable<EmptyResult>(SingleUiEvent)>;
  using Check = std::function<void(const SingleUiEvent&)>;
  using AfterAnswer = std::function<boost::asio::awaitable<void>(EmptyResult)>;
  using StreamBody = std::function<boost::asio::awaitable<grpc::Status>(
      GetTransfersStreamParams, std::shared_ptr<StreamCall<RpcTransfers>>)>;

  UnaryBody unaryBody;
  FailureLine unaryFailureLine;
  Check check;
  FailureLine checkFailureLine;
  StreamBody streamBody;
  // When set, AddEvent goes on with it after a successful answer.
  AfterAnswer afterAnswer;
  // AddEvent through startUnaryTaskInline; `dispatcher` is then the thread
  // that called the handler.
  bool startInline = false;
  std::atomic<std::thread::id> dispatcher;

  grpc::ServerUnaryReactor* AddEvent(grpc::CallbackServerContext* context,
                                     const SingleUiEvent* request, EmptyResult* reply) override {
    if (check) {
      return startCheckedUnaryTask(context, request, reply, check, checkFailureLine, unaryBody,
                                   unaryFailureLine);
    }
    if (afterAnswer) {
      return startUnaryTaskThen(context, request, reply, unaryBody, afterAnswer);
    }
    if (startInline) {
      dispatcher = std::this_thread::get_id();
      return startUnaryTaskInline(context, request, reply, unaryBody, unaryFailureLine);
    }
    return startUnaryTask(context, request, reply, unaryBody, unaryFailureLine);
  }

  grpc::ServerWriteReactor<RpcTransfers>* GetTransfersStream(
      grpc::CallbackServerContext* /*context*/, const GetTransfersStreamParams* request) override {
    return startStream<RpcTransfers>(request, streamBody);
  }
};

using ScriptedServer = BasicDispatchServer<ScriptedProvider>;

// A stream message that carries its position.
inline RpcTransfers numbered(std::int64_t n) {
  RpcTransfers message;
  message.add_transfers()->set_id(n);
  return message;
}

}  // namespace vx::test
