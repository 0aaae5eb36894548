/*
 * Runs the sharing calls against a fake server that fails, drops or refuses them, and compares
 * outcome, number of requests and log lines with what the call's case data predicts. Each fault
 * scenario computes its expectation from the call it is given, so one table serves calls with
 * different error rules. Command calls have a second suite for replies that arrive intact but
 * carry a result other than 1. Every run builds its own server, client and log capture, so counts
 * start from zero.
 */
#include <gtest/gtest.h>

#include "tests/Common/Server/Sharing/SharingCallCases.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::Fault;
using testing::SharingCallCase;
using BadRequest = SharingCall::BadRequest;

// Counts the retries after the first try, so a call that keeps failing sends 3 + 1 = 4 requests.
constexpr int kMaxRetry = 3;
constexpr std::size_t kEveryTry = kMaxRetry + 1;

const std::string kDeniedBody = testing::commandReplyWith("0", "Denied here");
const std::string kEmptyMessageBody = testing::commandReplyWith("0", "");
const std::string kHtmlBody = "<html><body><p>Bad request</body></html>";

// What one fault, met on every try, makes of a call.
struct Expected {
  // Compared with the whole text of outcomeOf, including the error's type and case.
  std::string outcome;
  std::size_t requests;
  std::string errorLine;  // the one error line of errorFromResponse, when there is one
  bool readErrorLine = false;
};

// A message of nullopt means the body held none that could be read, while an empty string is a
// message that was read. With messageElseStatus, nullopt gives "400 BAD_REQUEST" but an empty
// message leaves nothing after "NonRetryableError: ". Except for the retried rule, a 400 ends the
// call after one request.
Expected badRequest(const SharingCallCase& call, const std::optional<std::string>& message) {
  switch (call.badRequest) {
    case BadRequest::messageElseStatus:
      return {"ServerError NonRetryableError: " + message.value_or("400 BAD_REQUEST"), 1, ""};
    case BadRequest::statusAndFixedText:
      return {"ServerError NonRetryableError: 400 " + call.fixedText, 1, ""};
    case BadRequest::messageElseFixedText:
      return {"ServerError NonRetryableError: " + message.value_or(call.fixedText), 1, ""};
    case BadRequest::statusOnly:
      return {"ServerError NonRetryableError: 400 BAD_REQUEST", 1, ""};
    // Leaves the switch for the return below, where a 400 is treated like any other retryable
    // status.
    case BadRequest::retried:
      break;
  }
  return {"ServerError RetryableError: 400 BAD_REQUEST", kEveryTry, ""};
}

// The expectation is a function because the same fault ends differently from call to call.
struct Scenario {
  const char* label;
  Fault fault;
  std::function<Expected(const SharingCallCase&)> expected;
};

Expected retryable(const std::string& status) {
  return {"ServerError RetryableError: " + status, kEveryTry, ""};
}

std::vector<Scenario> scenarios() {
  return {
      {"session expired", Fault::withStatus(401),
       [](const SharingCallCase&) {
         // Re-authentication succeeds in these runs, yet the server answers 401 on every try, so
         // the call still uses up its four requests.
         return Expected{"ServerError SessionError: Session Timeout", kEveryTry, ""};
       }},
      {"400 with a message", Fault::withStatus(400, kDeniedBody),
       [](const SharingCallCase& c) {
         return badRequest(c, "Denied here");
       }},
      {"400 with an empty message", Fault::withStatus(400, kEmptyMessageBody),
       [](const SharingCallCase& c) {
         return badRequest(c, "");
       }},
      {"400 with HTML", Fault::withStatus(400, kHtmlBody),
       [](const SharingCallCase& c) {
         return badRequest(c, std::nullopt);
       }},
      {"429", Fault::withStatus(429),
       [](auto&) {
         return retryable("429 TOO_MANY_REQUESTS");
       }},
      {"500", Fault::withStatus(500),
       [](auto&) {
         return retryable("500 INTERNAL_SERVER_ERROR");
       }},
      {"503", Fault::withStatus(503),
       [](auto&) {
         return retryable("503 SERVICE_UNAVAILABLE");
       }},
      {"509", Fault::withStatus(509),
       [](auto&) {
         return retryable("509 BANDWIDTH_LIMIT_EXCEEDED");
       }},
      {"599", Fault::withStatus(599),
       [](auto&) {
         return retryable("599 NETWORK_CONNECT_TIMEOUT");
       }},
      {"404 with a message", Fault::withStatus(404, testing::commandReplyWith("0", "Not here")),
       [](const SharingCallCase& c) {
         // A password call's message may be the password.
         return Expected{"CustomError: Not here", 1,
                         c.failureLine + (c.messageIsSecret ? "***" : "Not here")};
       }},
      {"404 without a message", Fault::withStatus(404, kEmptyMessageBody),
       [](const SharingCallCase& c) {
         // An empty message counts as none here, so the status is reported instead. This differs
         // from a 400, where an empty message is kept.
         return Expected{"HttpError status 404", 1, c.failureLine + "Status code: 404"};
       }},
      {"302 without a location", Fault::withStatus(302),
       [](const SharingCallCase& c) {
         return Expected{"HttpError status 302", 1, c.failureLine + "Status code: 302"};
       }},
      {"no XML", Fault::notXml(),
       [](const SharingCallCase& c) {
         // Calls differ in whether they parse the body. Only an outcome that starts with
         // XmlReadError comes from the reader, so only then is its log line expected.
         return Expected{c.notXmlOutcome, 1, "", c.notXmlOutcome.starts_with("XmlReadError")};
       }},
  };
}

class VaultrixRESTSharingFailuresTest : public ::testing::TestWithParam<SharingCallCase> {
 protected:
  // A client of maxRetry 3 whose re-authentication always succeeds.
  struct Run {
    // The client is built on the server, so the server must be declared first; it is then also
    // destroyed after the client.
    FakeVaultrixServer server;
    FakeServerClient client{server, kMaxRetry};
    testing::LogLinesCapture log;
    Run() {
      client->reauthenticateCallback =
          [](std::int64_t generation) -> boost::asio::awaitable<std::int64_t> {
        co_return generation + 1;
      };
    }
  };
};

// Covers each scenario for one call, with a new Run each time so that no fault, request or log
// line carries over.
TEST_P(VaultrixRESTSharingFailuresTest, EveryFaultEndsAsItsRulesSay) {
  const SharingCallCase& call = GetParam();
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.label);
    Run run;
    run.server.reply(call.path, call.okReply);
    // Queues exactly as many faults as there are tries. One try too many would meet okReply and
    // show up as both a wrong outcome and a wrong request count.
    run.server.failNext(call.path, scenario.fault, kEveryTry);
    const Expected expected = scenario.expected(call);
    EXPECT_EQ(testing::outcomeOf(run.client, call), expected.outcome);
    EXPECT_EQ(run.server.requestCount(call.path), expected.requests);
    const auto errorLines = run.log.linesStartingWith(call.failureLine);
    if (expected.errorLine.empty()) {
      // The streamed front() is evaluated only when the check fails, which means there is a line
      // to show.
      EXPECT_TRUE(errorLines.empty()) << errorLines.front();
    } else {
      EXPECT_EQ(errorLines, std::vector<std::string>{expected.errorLine});
    }
    // An empty readErrorLine marks a call whose reader never fails, so there is no line to count.
    if (!call.readErrorLine.empty()) {
      EXPECT_EQ(run.log.count(call.readErrorLine), expected.readErrorLine ? 1u : 0u);
    }
    // Every failed request is logged before it is mapped.
    EXPECT_EQ(run.log.count("Error response code "),
              scenario.fault.kind == Fault::Kind::status ? expected.requests : 0u);
  }
}

TEST_P(VaultrixRESTSharingFailuresTest, ADroppedConnectionIsRetriedWithItsDescription) {
  const SharingCallCase& call = GetParam();
  Run run;
  run.server.reply(call.path, call.okReply);
  // Far more drops than tries, so that okReply stays out of reach even if one try leads to several
  // requests. The request count below is a lower bound for the same reason.
  run.server.failNext(call.path, Fault::drop(), 100);
  const std::string outcome = testing::outcomeOf(run.client, call);
  // A match at position 0 makes this a prefix test; the rest of the description is left open.
  EXPECT_EQ(outcome.rfind("ServerError RetryableError: The network connection was lost", 0), 0u)
      << outcome;
  EXPECT_GE(run.server.requestCount(call.path), kEveryTry);
  // Four tries have three gaps but only two waits, because the last try follows without one.
  EXPECT_EQ(run.client.delaySeconds(), (std::vector<std::uint64_t>{2, 4}));
}

// A separate suite name lets these tests run over command calls alone while reusing Run. The tests
// of the base suite are not repeated for it.
class VaultrixRESTSharingCommandsTest : public VaultrixRESTSharingFailuresTest {};

// A non-empty refusal text is what marks a call as a command call.
std::vector<SharingCallCase> commandCalls() {
  std::vector<SharingCallCase> calls;
  for (const auto& call : testing::sharingCalls()) {
    if (!call.refusal.empty()) calls.push_back(call);
  }
  return calls;
}

TEST_P(VaultrixRESTSharingCommandsTest, AResultOtherThanOneIsRefusedAtOnce) {
  const SharingCallCase& call = GetParam();
  struct Case {
    std::string reply;
    std::string outcome;
    bool readErrorLine;
  };
  // A missing result and an unreadable one end differently: the first is a ServerError, the second
  // an XmlReadError with its own log line. "1.0" counts as unreadable because the result must be
  // an integer, even though its value equals 1.
  const Case cases[] = {
      {testing::commandReplyWith("0", "m"),
       "ServerError NonRetryableError: " + call.refusal + " - result 0", false},
      {testing::commandReplyWith("-3", "m"),
       "ServerError NonRetryableError: " + call.refusal + " - result -3", false},
      {"<commands><command><type>t</type><message>m</message></command></commands>",
       "ServerError NonRetryableError: Result element not found", false},
      {testing::commandReplyWith("1.0", "m"),
       "XmlReadError: XML element commands/command/result cannot be converted to Int64", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Run run;
    run.server.reply(call.path, c.reply);
    EXPECT_EQ(testing::outcomeOf(run.client, call), c.outcome);
    // One request shows that neither a refusal nor a read error is retried.
    EXPECT_EQ(run.server.requestCount(call.path), 1u);
    // The error line belongs to failed responses; a refusal inside a good reply must not write it.
    EXPECT_EQ(run.log.count(call.failureLine), 0u);
    EXPECT_EQ(run.log.count(call.readErrorLine), c.readErrorLine ? 1u : 0u);
  }
}

// The name generator is needed because GoogleTest accepts only letters, digits and underscores in
// parameter names and requires them to be unique within a suite.
INSTANTIATE_TEST_SUITE_P(EveryCommandCall, VaultrixRESTSharingCommandsTest,
                         ::testing::ValuesIn(commandCalls()),
                         [](const ::testing::TestParamInfo<SharingCallCase>& info) {
                           return testing::testNameOf(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(EveryCall, VaultrixRESTSharingFailuresTest,
                         ::testing::ValuesIn(testing::sharingCalls()),
                         [](const ::testing::TestParamInfo<SharingCallCase>& info) {
                           return testing::testNameOf(info.param.name);
                         });

}  // namespace
}  // namespace vx
