/*
 * Calls the logging, build information, feedback and document handlers inside the test process,
 * over a real gRPC socket. A request goes through call to the dispatch server, and the test then
 * looks at the status, the captured log lines and what a fake web server or fake extension
 * received. The log severity and the feedback environment variables belong to the whole process,
 * so TearDown resets them for the next test. It stops the server before that, so that no handler
 * is still running when they change.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Common/Server/FeedbackTarget.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Platform/BundleInfo.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/fixtures/FakeRpcProviderServer.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

class DiagnosticAndFeedbackHandlersTest : public testing::ServiceStoreFixture {
 protected:
  // The base comes first because addDomain needs its store. The severity is saved after it, so
  // TearDown puts back the level that was in force once the base was ready.
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    savedSeverity_ = minimumLogSeverity();
    domain_ = addDomain("app#0", false);
  }
  void TearDown() override {
    server_.stop();
    ::unsetenv("CORVEXA_FEEDBACK_BASE_URL");
    ::unsetenv("CORVEXA_EXTRA_CA_FILE");
    setMinimumLogSeverity(savedSeverity_);
    ServiceStoreFixture::TearDown();
  }

  // Puts the service name in front, so "LogMessage" becomes "/Stelvo/LogMessage". Without a reply
  // the answer is still decoded, into a local EmptyResult: given a null pointer, callPath would
  // skip decoding and an unreadable answer would pass as OK.
  grpc::Status call(const std::string& method, const google::protobuf::Message& request,
                    google::protobuf::Message* reply = nullptr) {
    EmptyResult empty;
    return server_.callPath("/Stelvo/" + method, request, reply ? reply : &empty);
  }
  // Points the feedback form at the fake server, trusted through the test authority.
  void useFeedbackServer(const testing::FakeVaultrixServer& fake) {
    ::setenv("CORVEXA_FEEDBACK_BASE_URL", fake.baseURL().c_str(), 1);
    ::setenv("CORVEXA_EXTRA_CA_FILE", testing::FakeVaultrixServer::caFile().c_str(), 1);
  }
  SendUserFeedbackParams feedback(bool withDomain, const std::string& email,
                                  const std::string& message) {
    SendUserFeedbackParams request;
    // Without a domain the field stays unset, which protobuf tells apart from a domain that is
    // present but empty.
    if (withDomain) *request.mutable_domain() = domain_;
    request.set_email(email);
    request.set_message(message);
    // A number unlike the build's own. The posted form is expected to carry bundleShortVersion(),
    // so a handler that passed this one on would be noticed.
    request.set_displayversion("9.9.9");
    return request;
  }

  test::DispatchServer server_;
  Domain domain_;
  LogLevel savedSeverity_ = LogLevel::info;
};

TEST_F(DiagnosticAndFeedbackHandlersTest, ClientLinesAreDebugLinesWrittenAsTheyCome) {
  LogMessageParams message;
  message.set_level("error");
  message.set_message("x");
  // The client calls its line an "error", yet at the info threshold nothing is written: the
  // client's level is just text inside a debug line.
  setMinimumLogSeverity(LogLevel::info);
  ASSERT_TRUE(call("LogMessage", message).ok());
  EXPECT_EQ(log_.count("logMessage "), 0u);

  setMinimumLogSeverity(LogLevel::debug);
  ASSERT_TRUE(call("LogMessage", message).ok());
  // An empty message is logged too, as "logMessage : " with nothing on either side of the colon.
  ASSERT_TRUE(call("LogMessage", LogMessageParams()).ok());
  OnTestStartedParams test;
  // The quotes and the line break must arrive in the log unescaped, as part of one entry.
  test.set_testname("Suite/test \"one\"\n");
  ASSERT_TRUE(call("OnTestStarted", test).ok());
  EXPECT_EQ(log_.linesStartingWith("logMessage "),
            (std::vector<std::string>{"logMessage error: x", "logMessage : "}));
  EXPECT_EQ(log_.linesStartingWith("onTestStarted "),
            std::vector<std::string>{"onTestStarted Suite/test \"one\"\n"});
}

TEST_F(DiagnosticAndFeedbackHandlersTest, GitRevisionAndDateAreTheBuildsValues) {
  GitResult reply;
  ASSERT_TRUE(call("GetGitRevisionAndDate", EmptyParams(), &reply).ok());
  // A build without the value answers with an empty string rather than an error.
  EXPECT_EQ(reply.revision(), platform::bundleInfoValue("GIT_COMMIT_HASH").value_or(""));
  EXPECT_EQ(reply.builddate(), platform::bundleInfoValue("BUILD_DATE_TIME").value_or(""));
}

TEST_F(DiagnosticAndFeedbackHandlersTest, FeedbackWithMissingPartsIsRefusedAndNothingSent) {
  testing::FakeVaultrixServer fake;
  useFeedbackServer(fake);
  struct Case {
    bool withDomain;
    const char* email;
    const char* message;
    const char* refusal;
  };
  // The second row lacks both the email and the message and expects "No email", which fixes the
  // order of those two checks.
  for (const Case& c : {Case{false, "a@b.c", "hi", "Domain not specified"},
                        Case{true, "", "", "No email"}, Case{true, "a@b.c", "", "No message"}}) {
    SCOPED_TRACE(c.refusal);
    // Cleared for each row, because the comparison below expects exactly one failure line.
    log_.clear();
    const grpc::Status status =
        call("SendUserFeedback", feedback(c.withDomain, c.email, c.message));
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(status.error_message(), c.refusal);
    EXPECT_EQ(log_.linesStartingWith("sendUserFeedback failed: "),
              std::vector<std::string>{std::string("sendUserFeedback failed: ") + c.refusal});
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(DiagnosticAndFeedbackHandlersTest, FeedbackPostsTheFormOnceWhateverTheStatus) {
  testing::FakeVaultrixServer fake;
  useFeedbackServer(fake);
  // The first round is answered with 200 and the second with 500, and both calls must succeed. Two
  // requests in total show that the 500 was not retried.
  fake.replySequence(FeedbackTarget::path(),
                     {testing::FakeReply::xml("thanks", 200), testing::FakeReply::xml("", 500)});
  for (int round = 0; round < 2; ++round) {
    const grpc::Status status = call("SendUserFeedback", feedback(true, "a@b.c", "x & y=1"));
    ASSERT_TRUE(status.ok()) << status.error_message();
  }
  const auto sent = fake.requestsTo(FeedbackTarget::path());
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& request : sent) {
    EXPECT_EQ(request.method, "POST");
    // The message holds "&" and "=", which separate fields in a form. Sent unescaped, "x & y=1"
    // would arrive split in two. The form is a vector of pairs, so the order of the fields counts
    // as well.
    EXPECT_EQ(request.form, (Form{{"email", "a@b.c"},
                                  {"message", "x & y=1"},
                                  {"version", Constants::bundleShortVersion()}}));
  }
}

// Unlike a 500 answer, which still counts as sent, a connection that cannot be made fails the call
// and leaves one log line.
TEST_F(DiagnosticAndFeedbackHandlersTest, FeedbackTransportFailureFailsTheCall) {
  // Nothing listens there.
  ::setenv("CORVEXA_FEEDBACK_BASE_URL", "https://127.0.0.1:1", 1);
  const grpc::Status status = call("SendUserFeedback", feedback(true, "a@b.c", "hi"));
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(log_.count("sendUserFeedback failed: "), 1u);
}

TEST_F(DiagnosticAndFeedbackHandlersTest, OpenWebDrmFileAsksTheOwningDomainsExtension) {
  ServerEventLoopGroup::start();
  registry_->addDomain({domain_.name(), ""});
  const auto root = registry_->userVisibleRootURL(domain_.name());
  std::filesystem::create_directories(root);
  std::ofstream(root / "doc.pdf") << "x";
  // Ties the file just written to an item of the domain, whose name "app#0" gives the socket name
  // "0" used below.
  registry_->scripts()->placeItem(domain_.name(), "item-3", "doc.pdf");
  // A mounted domain's extension listens at the slot after "#" in the container.
  testing::FakeRpcProviderServer extension(container_ / "0");

  OpenWebDrmFileParams request;
  // Given with a redundant "./": passed on exactly as received.
  request.set_path((root / "." / "doc.pdf").string());
  const grpc::Status status = call("OpenWebDrmFile", request);
  ASSERT_TRUE(status.ok()) << status.error_message();
  const auto calls = extension.calls();
  // The extension is asked for its version before the real call, so the request to compare is at
  // index 1. This ASSERT also guards that index.
  ASSERT_EQ(extension.methods(), (std::vector<std::string>{"Version", "OpenInBrowser"}));
  EXPECT_EQ(calls[1].requestAs<OpenInBrowserParams>().path(), request.path());

  // This path lies in the container but under no domain's root. The call count stays at two, so
  // the extension was not even asked for its version again.
  request.set_path((container_ / "outside.pdf").string());
  const grpc::Status outside = call("OpenWebDrmFile", request);
  EXPECT_EQ(outside.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_FALSE(outside.error_message().empty());
  EXPECT_EQ(extension.calls().size(), 2u);
}

}  // namespace
}  // namespace vx
