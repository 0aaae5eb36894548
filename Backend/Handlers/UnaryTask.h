#pragma once

#include <grpcpp/grpcpp.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Backend/Handlers/CallStatus.h"
#include "Backend/Handlers/UnaryCallsInFlight.h"
#include "Backend/Handlers/UnaryReplies.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"
#include "Platform/InlineStartExecutor.h"

namespace vx {

// The task-backed unary call, the frame of every unary Stelvo and StelvoMac
// handler that does more than answer at once:
//
//   boost::asio::awaitable<Settings> getSettingsBody(GetSettingsParams request);
//
//   grpc::ServerUnaryReactor* StelvoServiceProvider::GetSettings(
//       grpc::CallbackServerContext* context, const GetSettingsParams* request,
//       Settings* reply) {
//     return startUnaryTask(context, request, reply, getSettingsBody);
//   }
//
// The handler returns at once. The body runs as a coroutine on the worker pool
// with its own copy of the request; nothing cancels it, so it runs to its end
// even when the client has gone. (At an orderly stop, a call still running
// after its grace is finished by the stop, UnaryCallsInFlight.h, and its body
// runs on unanswered.) Its reply ends the call with OK; an error it
// throws ends the call with status 13 and the error's plain description
// (CallStatus.h), after the one failure line below, if any. The body writes
// its own progress lines; it never answers the call itself.
//
// The body is any callable `boost::asio::awaitable<Reply>(Request)`: a plain
// function, or a lambda whose captures are copied into the task.

// The one line a failure writes before the status goes out: the prefix and the
// error's localized description ("getDomains failure: No AppDir"). An empty
// prefix writes nothing.
struct FailureLine {
  std::string prefix;
  LogLevel level = LogLevel::error;
};

namespace detail {

inline void writeFailureLine(const FailureLine& line, const std::exception_ptr& failure) {
  if (!line.prefix.empty()) {
    VX_LOG_AT_LEVEL(line.level, line.prefix + errorDescription(failure));
  }
}

// No step after the answer, which then needs no copy of the reply.
struct NothingAfterAnswer {};

template <class Request, class Reply, class Body, class After>
boost::asio::awaitable<void> runUnaryBody(Body body, Request request,
                                          grpc::ServerUnaryReactor* reactor, Reply* reply,
                                          FailureLine line, After after) {
  constexpr bool stepAfter = !std::is_same_v<After, NothingAfterAnswer>;
  // Until it is claimed, the call may be finished by an orderly stop, after
  // which gRPC frees the reply: the answer is built apart and moved in.
  UnaryCallsInFlight::Entry inFlight(reactor);
  std::exception_ptr failure;
  std::optional<Reply> answer;
  try {
    auto answering = body(std::move(request));
    answer.emplace(co_await std::move(answering));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    writeFailureLine(line, failure);
    if (inFlight.claim()) reactor->Finish(failureStatus(failure));
  } else if (inFlight.claim()) {
    if constexpr (stepAfter) {
      *reply = *answer;
    } else {
      *reply = std::move(*answer);
    }
    reactor->Finish(grpc::Status::OK);
    if constexpr (stepAfter) {
      try {
        auto step = after(std::move(*answer));
        co_await std::move(step);
      } catch (const std::exception& error) {
        logError("The step after the answer failed: " + errorDescription(error));
      }
    }
  }
  co_await platform::endWithoutHandOff();
}

template <class Executor, class Request, class Reply, class Body, class After = NothingAfterAnswer>
grpc::ServerUnaryReactor* spawnUnaryBody(const Executor& executor,
                                         grpc::CallbackServerContext* context,
                                         const Request* request, Reply* reply, Body body,
                                         FailureLine line, After after = {}) {
  // gRPC keeps the reply and the reactor until Finish, whichever thread calls it.
  grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
  boost::asio::co_spawn(executor,
                        detail::runUnaryBody(std::move(body), *request, reactor, reply,
                                             std::move(line), std::move(after)),
                        boost::asio::detached);
  return reactor;
}

}  // namespace detail

template <class Request, class Reply, class Body>
grpc::ServerUnaryReactor* startUnaryTask(grpc::CallbackServerContext* context,
                                         const Request* request, Reply* reply, Body body,
                                         FailureLine line = {}) {
  return detail::spawnUnaryBody(platform::poolExecutor(), context, request, reply, std::move(body),
                                std::move(line));
}

// As startUnaryTask, and after a successful answer the same task goes on with
// `after`, a callable `boost::asio::awaitable<void>(Reply)` given a copy of
// the reply: work that the client must not wait for. What it throws is logged.
template <class Request, class Reply, class Body, class After>
grpc::ServerUnaryReactor* startUnaryTaskThen(grpc::CallbackServerContext* context,
                                             const Request* request, Reply* reply, Body body,
                                             After after) {
  return detail::spawnUnaryBody(platform::poolExecutor(), context, request, reply, std::move(body),
                                FailureLine{}, std::move(after));
}

// As startUnaryTask, with the body started on the dispatching thread: it goes
// on to the worker pool only when it first waits, and a body that never waits
// answers before the handler returns, without a hand-off to the pool and back.
// For bodies whose work up to their first wait is short and never blocks (a
// read of the local store's readers, memory).
template <class Request, class Reply, class Body>
grpc::ServerUnaryReactor* startUnaryTaskInline(grpc::CallbackServerContext* context,
                                               const Request* request, Reply* reply, Body body,
                                               FailureLine line = {}) {
  platform::InlineStartExecutor::Scope here;
  const platform::InlineStartExecutor executor(platform::workerPool().get_executor());
  return detail::spawnUnaryBody(executor, context, request, reply, std::move(body),
                                std::move(line));
}

// As startUnaryTask, after a synchronous check on the dispatching thread: a
// `void(const Request&)` that throws the request's refusal. A refusal writes
// `checkLine` and ends the call at once with status 13; no task starts.
template <class Request, class Reply, class Check, class Body>
grpc::ServerUnaryReactor* startCheckedUnaryTask(grpc::CallbackServerContext* context,
                                                const Request* request, Reply* reply, Check check,
                                                FailureLine checkLine, Body body,
                                                FailureLine line = {}) {
  try {
    check(*request);
  } catch (...) {
    const std::exception_ptr refusal = std::current_exception();
    detail::writeFailureLine(checkLine, refusal);
    return finishUnary(context, failureStatus(refusal));
  }
  return startUnaryTask(context, request, reply, std::move(body), std::move(line));
}

}  // namespace vx
