/*
 * Runs AddEvent calls from a gRPC client stub against a server whose provider executes hooks
 * scripted by each test, then checks the status, the log lines and the threads involved. Hooks are
 * set before the first call, and a call that must overlap with the test's own steps runs in
 * std::async because the stub blocks. ContinuationWaiters hold a body at a known point: the body
 * reads the generation, raises a flag or counter and then waits, while the test polls for that
 * signal before notifyAll. Reading the generation first keeps a notification that arrives before
 * the wait from being lost.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "Backend/Handlers/HandlerError.h"
#include "Backend/Handlers/UnaryCallsInFlight.h"
#include "Backend/Handlers/UnaryTask.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Utilities/ContinuationWaiters.h"
#include "tests/Backend/Handlers/ScriptedProvider.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

using test::ScriptedServer;

// An AddEvent call for the path, as a client makes it.
grpc::Status addEventAt(ScriptedServer& server, const std::string& path) {
  SingleUiEvent request;
  request.set_filepath(path);
  // A ClientContext serves a single call, so each call through here gets a fresh one.
  grpc::ClientContext context;
  EmptyResult reply;
  return server.stub()->AddEvent(&context, request, &reply);
}

// One way for a body to fail. The two expected texts are separate because a ServerError reads
// differently to the client and in the log, while a HandlerError gives the same text to both.
struct FailureCase {
  const char* name;
  std::function<void()> raise;
  std::string statusMessage;  // what the client receives
  std::string lineEnd;        // what follows the failure line's prefix
};

class UnaryTaskFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  // Declared before server_, so the capture is in place before the server exists and is destroyed
  // after it.
  testing::LogLinesCapture log_;
  ScriptedServer server_;
};

// The client gets the plain description; the one log line gets the
// localized one.
TEST_P(UnaryTaskFailureTest, EndsWithStatus13AfterOneFailureLine) {
  const FailureCase& c = GetParam();
  auto& provider = server_.provider();
  // The function is captured by value. A coroutine lambda reaches its captures through the closure
  // object, so the closure has to outlive the bodies started from it.
  provider.unaryBody = [raise = c.raise](SingleUiEvent) -> boost::asio::awaitable<EmptyResult> {
    raise();
    // Not reached when raise() throws, but it makes the lambda a coroutine. The throw therefore
    // happens while the awaitable runs, not in the call that creates it.
    co_return EmptyResult();
  };
  provider.unaryFailureLine = FailureLine{"addEvent failed: "};
  grpc::ClientContext context;
  EmptyResult reply;
  const grpc::Status status = server_.stub()->AddEvent(&context, SingleUiEvent(), &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), c.statusMessage);
  // The whole list is compared, so a second line with this prefix fails the test just as a missing
  // one does.
  EXPECT_EQ(log_.linesStartingWith("addEvent failed: "),
            std::vector<std::string>{"addEvent failed: " + c.lineEnd});
}

// For the ServerError cases the expected log text is taken from errorDescription(), so the
// localized wording is not fixed here. The client's text is spelled out: the type name, followed
// by the values in brackets when there are any. The thrown int is no std::exception and carries no
// text to report, hence "unknown error" on both sides.
INSTANTIATE_TEST_SUITE_P(
    Errors, UnaryTaskFailureTest,
    ::testing::Values(
        FailureCase{"MessageError", [] { throw HandlerError("Domain not specified"); },
                    "Domain not specified", "Domain not specified"},
        FailureCase{
            "ServerErrorWithText",
            [] { throw ServerError::NonRetryableError("Locking session on server failed."); },
            "NonRetryableError(desc: \"Locking session on server failed.\")",
            ServerError::NonRetryableError("Locking session on server failed.").errorDescription()},
        FailureCase{"ServerErrorWithoutValues", [] { throw ServerError::SessionError(); },
                    "SessionError", ServerError::SessionError().errorDescription()},
        FailureCase{"ForeignThrow", [] { throw 42; }, "unknown error", "unknown error"}),
    test::NameOfCase());

TEST(UnaryTaskTest, ReplyOfTheBodyReachesTheClientWithoutAnyFailureLine) {
  testing::LogLinesCapture log;
  ScriptedServer server;
  std::atomic<bool> ranOnPool{false};
  const auto dispatcher = std::this_thread::get_id();
  server.provider().unaryBody = [&](SingleUiEvent event) -> boost::asio::awaitable<EmptyResult> {
    // True only if the body runs on a thread other than the test's own and the request arrives
    // with its path.
    ranOnPool = std::this_thread::get_id() != dispatcher && event.filepath() == "/a";
    co_return EmptyResult();
  };
  // Set although no failure is expected: the count of 0 below is for this prefix.
  server.provider().unaryFailureLine = FailureLine{"addEvent failed: "};
  SingleUiEvent request;
  request.set_filepath("/a");
  grpc::ClientContext context;
  EmptyResult reply;
  EXPECT_TRUE(server.stub()->AddEvent(&context, request, &reply).ok());
  EXPECT_TRUE(ranOnPool);
  EXPECT_EQ(log.count("addEvent failed: "), 0u);
}

// Started on the dispatching thread, a body that never waits answers there;
// one that waits goes on on the pool and still answers, failures included.
TEST(UnaryTaskTest, InlineStartAnswersOnTheDispatchingThreadOrGoesOnOnThePoolAfterAWait) {
  testing::LogLinesCapture log;
  ScriptedServer server;
  auto& provider = server.provider();
  provider.startInline = true;
  provider.unaryFailureLine = FailureLine{"addEvent failed: "};
  // Shared with the closure, which keeps the waiters alive after this local is gone; the server,
  // declared earlier, is destroyed later than it.
  auto proceed = std::make_shared<ContinuationWaiters>();
  std::atomic<bool> waiting{false};
  // Plain ids without a lock: the body writes them before it answers, and the test reads them only
  // after the reply.
  std::thread::id started;
  std::thread::id resumed;
  provider.unaryBody = [&, proceed](SingleUiEvent event) -> boost::asio::awaitable<EmptyResult> {
    started = std::this_thread::get_id();
    if (event.filepath() == "/wait" || event.filepath() == "/fail") {
      // First a wait that always suspends, a post to the pool: the waiters'
      // own wait returns at once, still on the dispatching thread, when the
      // test's notification comes before the body parks there.
      const auto executor = co_await boost::asio::this_coro::executor;
      co_await boost::asio::post(executor, boost::asio::use_awaitable);
      // Must come before the flag is raised. The test notifies as soon as it sees the flag; a
      // generation read after that notification would leave the body waiting for another one that
      // never comes.
      const auto generation = proceed->generation();
      waiting = true;
      auto wait = proceed->wait(generation);
      co_await std::move(wait);
      resumed = std::this_thread::get_id();
    }
    // Thrown after the wait, so this failure is reported from the pool and not from the
    // dispatching thread.
    if (event.filepath() == "/fail") throw HandlerError("Domain not set");
    co_return EmptyResult();
  };
  const auto call = [&](const std::string& path) {
    return addEventAt(server, path);
  };

  // "/now" skips the waiting branch, so the body starts and ends without suspending.
  EXPECT_TRUE(call("/now").ok());
  EXPECT_EQ(started, provider.dispatcher.load());

  for (const std::string path : {"/wait", "/fail"}) {
    SCOPED_TRACE(path);
    // Without this reset the "/fail" round would see the true left by "/wait" and could notify
    // before its body has read the generation.
    waiting = false;
    auto answer = std::async(std::launch::async, call, path);
    ASSERT_TRUE(test::eventually([&] { return waiting.load(); }));
    proceed->notifyAll();
    const grpc::Status status = answer.get();
    EXPECT_EQ(status.ok(), path == "/wait");
    EXPECT_EQ(started, provider.dispatcher.load());
    EXPECT_NE(resumed, provider.dispatcher.load());
  }
  // Three calls leave one line: "/now" and "/wait" succeed, and only "/fail" throws.
  EXPECT_EQ(log.linesStartingWith("addEvent failed: "),
            std::vector<std::string>{"addEvent failed: Domain not set"});
}

// The step after the answer runs in the call's task once the client has its
// reply (here it waits for the test, which waits for the reply); a failed body
// has no step after it, and a failing step is logged.
TEST(UnaryTaskTest, StepAfterTheAnswerRunsOnceTheClientHasTheReply) {
  testing::LogLinesCapture log;
  ScriptedServer server;
  auto& provider = server.provider();
  auto proceed = std::make_shared<ContinuationWaiters>();
  std::atomic<int> stepsStarted{0};
  std::atomic<int> stepsEnded{0};
  provider.unaryBody = [](SingleUiEvent event) -> boost::asio::awaitable<EmptyResult> {
    if (event.filepath() == "/fail") throw HandlerError("Domain not set");
    co_return EmptyResult();
  };
  provider.afterAnswer = [&, proceed](EmptyResult) -> boost::asio::awaitable<void> {
    const auto generation = proceed->generation();
    // Counted after the generation is read, so a test that sees the count can notify without the
    // step missing it.
    ++stepsStarted;
    auto wait = proceed->wait(generation);
    co_await std::move(wait);
    ++stepsEnded;
    // Each step that is let go ends in this throw, after its end has been counted. The reply is
    // already with the client, so the log is where the failure shows.
    throw std::runtime_error("restart refused");
  };
  const auto call = [&](const std::string& path) {
    return addEventAt(server, path);
  };

  auto answer = std::async(std::launch::async, call, "/a");
  // Nobody has notified yet, so the step cannot have finished; a reply that depended on it would
  // not arrive in time.
  const bool replied = test::readyWithin(answer, test::kPatience);
  // The destructor of a std::async future blocks until its call ends. Releasing the step first
  // lets the failing assertion below leave the test instead of hanging there.
  if (!replied) proceed->notifyAll();
  ASSERT_TRUE(replied) << "the reply waited for the step";
  EXPECT_TRUE(answer.get().ok());
  // The reply may reach the client before the step has begun, so its start is polled for.
  ASSERT_TRUE(test::eventually([&] { return stepsStarted.load() == 1; }));
  EXPECT_EQ(stepsEnded, 0);
  proceed->notifyAll();
  // The line is written after the step has thrown, hence after the increment of stepsEnded, which
  // can then be read without polling.
  ASSERT_TRUE(test::eventually(
      [&] { return log.count("The step after the answer failed: restart refused") == 1; }));
  EXPECT_EQ(stepsEnded, 1);

  // The count of started steps goes from 1 after "/a" to 2 after "/b"; "/fail" in between adds
  // none.
  EXPECT_EQ(call("/fail").error_message(), "Domain not set");
  EXPECT_TRUE(call("/b").ok());
  ASSERT_TRUE(test::eventually([&] { return stepsStarted.load() == 2; }));
  // The step holds references to the test's counters, so it has to pass its last use of them
  // before they go out of scope.
  proceed->notifyAll();
  ASSERT_TRUE(test::eventually([&] { return stepsEnded.load() == 2; }));
}

// An orderly stop finishes the calls whose bodies still run; a body that
// answers later neither finishes its call again nor touches its reply.
TEST(UnaryTaskTest, CallsInFlightAreFinishedByTheStopAndTheirLateAnswersDropped) {
  ScriptedServer server;
  auto proceed = std::make_shared<ContinuationWaiters>();
  std::atomic<int> waiting{0};
  std::atomic<int> ended{0};
  server.provider().unaryBody =
      [&, proceed](SingleUiEvent event) -> boost::asio::awaitable<EmptyResult> {
    const auto generation = proceed->generation();
    ++waiting;
    auto wait = proceed->wait(generation);
    co_await std::move(wait);
    ++ended;
    if (event.filepath() == "/fail") throw HandlerError("Domain not set");
    co_return EmptyResult();
  };
  const auto call = [&](const std::string& path) {
    return addEventAt(server, path);
  };
  auto answered = std::async(std::launch::async, call, "/a");
  auto failed = std::async(std::launch::async, call, "/fail");
  // Both bodies must be running before the stop, or finishAll could find fewer than 2 calls.
  ASSERT_TRUE(test::eventually([&] { return waiting.load() == 2; }));

  EXPECT_EQ(UnaryCallsInFlight::finishAll(grpc::Status(grpc::StatusCode::UNAVAILABLE, "stopping")),
            2u);
  // Both clients get the stop's status while their bodies are still held at the wait.
  for (auto* outcome : {&answered, &failed}) {
    const grpc::Status status = outcome->get();
    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(status.error_message(), "stopping");
  }
  EXPECT_EQ(UnaryCallsInFlight::finishAll(grpc::Status::OK), 0u) << "each call ends once";
  // One notification wakes both bodies, so both kinds of late end are tried: "/a" returns a reply
  // and "/fail" throws.
  proceed->notifyAll();
  ASSERT_TRUE(test::eventually([&] { return ended.load() == 2; }));
  // The bodies' own ends changed nothing; the server goes on answering.
  EXPECT_EQ(UnaryCallsInFlight::finishAll(grpc::Status::OK), 0u);
  auto next = std::async(std::launch::async, call, "/b");
  // The counter is never reset: 2 from the first calls plus 1 for "/b".
  ASSERT_TRUE(test::eventually([&] { return waiting.load() == 3; }));
  proceed->notifyAll();
  EXPECT_TRUE(next.get().ok());
}

TEST(UnaryTaskTest, RefusedCheckEndsAtOnceWithoutStartingTheBody) {
  testing::LogLinesCapture log;
  ScriptedServer server;
  std::atomic<int> bodies{0};
  auto& provider = server.provider();
  // Looks only at the request and refuses by throwing. Its failure line has its own prefix and
  // level, apart from those of the body.
  provider.check = [](const SingleUiEvent& event) {
    if (!event.has_domain()) throw HandlerError("Domain not set");
  };
  provider.checkFailureLine = FailureLine{"Adding failed: ", LogLevel::warning};
  provider.unaryBody = [&](SingleUiEvent) -> boost::asio::awaitable<EmptyResult> {
    ++bodies;
    co_return EmptyResult();
  };
  {
    grpc::ClientContext context;
    EmptyResult reply;
    const grpc::Status status = server.stub()->AddEvent(&context, SingleUiEvent(), &reply);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(status.error_message(), "Domain not set");
  }
  EXPECT_EQ(bodies, 0);
  EXPECT_EQ(log.linesStartingWith("Adding failed: "),
            std::vector<std::string>{"Adding failed: Domain not set"});

  SingleUiEvent withDomain;
  // Calling mutable_domain() creates an empty sub-message, which is enough for has_domain() to be
  // true; no field needs a value.
  withDomain.mutable_domain();
  grpc::ClientContext context;
  EmptyResult reply;
  EXPECT_TRUE(server.stub()->AddEvent(&context, withDomain, &reply).ok());
  EXPECT_EQ(bodies, 1);
}

// Nothing cancels a body: a client that gives up early does not stop it, and
// the server keeps answering.
TEST(UnaryTaskTest, BodyRunsToItsEndAfterTheClientHasGone) {
  ScriptedServer server;
  auto proceed = std::make_shared<ContinuationWaiters>();
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  server.provider().unaryBody = [&, proceed](SingleUiEvent) -> boost::asio::awaitable<EmptyResult> {
    const auto generation = proceed->generation();
    started = true;
    auto wait = proceed->wait(generation);
    co_await std::move(wait);
    finished = true;
    co_return EmptyResult();
  };
  auto stub = server.stub();
  // Lives outside the async call so that this thread can cancel it while the other one is blocked
  // in AddEvent.
  grpc::ClientContext context;
  auto call = std::async(std::launch::async, [&] {
    EmptyResult reply;
    return stub->AddEvent(&context, SingleUiEvent(), &reply).error_code();
  });
  // Cancelling before this point could end the call before any body had started, and there would
  // be nothing left to observe.
  ASSERT_TRUE(test::eventually([&] { return started.load(); }));
  context.TryCancel();
  EXPECT_EQ(call.get(), grpc::StatusCode::CANCELLED);
  // The client already has its status, while the body is still held because nothing has notified
  // it.
  EXPECT_FALSE(finished);
  proceed->notifyAll();
  EXPECT_TRUE(test::eventually([&] { return finished.load(); }));

  // A different method, called by its path after the cancelled call, shows that the server still
  // answers; the version sent, 1, is expected back.
  VersionParams version;
  version.set_version(1);
  VersionResult answer;
  EXPECT_TRUE(server.callPath("/Stelvo/Version", version, &answer).ok());
  EXPECT_EQ(answer.version(), 1);
}

}  // namespace
}  // namespace vx
