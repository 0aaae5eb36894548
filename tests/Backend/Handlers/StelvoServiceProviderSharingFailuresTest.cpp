/*
 * Calls the sharing methods of a gRPC service whose web server is scripted, and checks what a
 * failed call gives back and leaves behind. The usual pattern is to script a reply, make the call,
 * then compare the INTERNAL status, its message and the log line that starts with the method's own
 * prefix. The scripted server, the account, the domain and the captured log belong to the fixture
 * and are shared within a test, so the log is cleared before a call whose lines are to be counted.
 * Later tests cover retries, a new login, parallel and cancelled calls, passwords kept out of log
 * and status, and the parsing of the API level.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Utilities/Log.h"
#include "tests/Backend/Handlers/SharingHandlerFixture.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/SharingReplies.h"

namespace vx::testing {
namespace {

// The texts are pasted in without escaping, so a caller that needs a special character must pass
// it as an XML entity, as the row with &quot; further down does. A result of "1" stands for
// success in these tests and "0" for a refusal.
std::string commandXml(const std::string& result, const std::string& message) {
  return "<commands><command><type>t</type><result>" + result + "</result><message>" + message +
         "</message></command></commands>";
}

// The thirty methods with the literal prefix of their failure line.
struct PrefixRow {
  // Also the key to the message types: "QuickShare" plus "Result" names the reply that the tests
  // create for the call.
  const char* method;
  // Written out because it can't be derived from the method name. Most rows lower the first
  // letter, but SetUserAccessForShare logs "SetUserAccessForShareResult failed: ", AddUserToShare
  // keeps its capital and DeleteUserFromShare logs "deleteUserFromShareResult failed: ".
  const char* prefix;
};

const PrefixRow prefixRows[] = {
    {"GetShareForPath", "getShareForPath failed: "},
    {"QuickShare", "quickShare failed: "},
    {"DeleteShare", "deleteShare failed: "},
    {"AddGroupToShare", "addGroupToShare failed: "},
    {"GetRandomPassword", "getRandomPassword failed: "},
    {"SetGroupAccessForShare", "setGroupAccessForShare failed: "},
    {"SetUserAccessForShare", "SetUserAccessForShareResult failed: "},
    {"AddUserToShare", "AddUserToShare failed: "},
    {"SetAllowPublicAccess", "setAllowPublicAccess failed: "},
    {"UpdateShare", "updateShare failed: "},
    {"UpdateShareLink", "updateShareLink failed: "},
    {"DeleteGroupFromShare", "deleteGroupFromShare failed: "},
    {"GetSharePassword", "getSharePassword failed: "},
    {"DeleteUserFromShare", "deleteUserFromShareResult failed: "},
    {"SearchGroups", "searchGroups failed: "},
    {"GetGroupAccessForShare", "getGroupAccessForShare failed: "},
    {"GetUserAccessForShare", "getUserAccessForShare failed: "},
    {"GetShareActivityForShare", "getShareActivityForShare failed: "},
    {"AddUsersToShare", "addUsersToShare failed: "},
    {"GetPathShareWithPermissions", "getPathShareWithPermissions failed: "},
    {"SendShareToEmail", "sendShareToEmail failed: "},
    {"GetEmailTemplate", "getEmailTemplate failed: "},
    {"GetEmailSubject", "getEmailSubject failed: "},
    {"GetProfileSettings", "getProfileSettings failed: "},
    {"SearchProfiles", "searchProfiles failed: "},
    {"GetFileInfo", "getFileInfo failed: "},
    {"GetShareForId", "getShareForId failed: "},
    {"GetCustomizationData", "getCustomizationData failed: "},
    {"GetSystemStatus", "getSystemStatus failed: "},
    {"GetUploadForm", "getUploadForm failed: "},
};

// Holds the helpers that the plain tests and the parameterised suite below share. GetShareForId
// serves as the sample method wherever the behaviour under test is not tied to one method.
class SharingFrameTest : public SharingHandlerFixture {
 protected:
  // The status of a GetShareForId call for `domain`, its reply in `reply`.
  grpc::Status getShareForId(const Domain& domain, GetShareForIdResult* reply = nullptr) {
    GetShareForIdParams params;
    *params.mutable_domain() = domain;
    params.set_shareid("S");
    // The call needs a message to write into even when the caller passes null because the status
    // alone matters.
    GetShareForIdResult ignored;
    return call("GetShareForId", params, reply ? reply : &ignored);
  }
  // The status message and the log line are separate arguments because they can differ: the status
  // may hold a quoted form of the error while the line holds its plain text. The count must be
  // exactly one, so a failure logged twice is caught too.
  void expectFailure(const grpc::Status& status, const std::string& line,
                     const std::string& message) {
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(status.error_message(), message);
    EXPECT_EQ(log_.count(line), 1u) << line;
  }
  // Overwrites the reply scripted for sharePath and clears the log, so a test must finish its own
  // checks on both before it calls this. A failed ASSERT here leaves this helper but not the test
  // that called it.
  void expectNextCallSucceeds() {
    log_.clear();
    account_.sessionReply(sharePath, FakeReply::xml(shareReply()));
    GetShareForIdResult reply;
    ASSERT_TRUE(getShareForId(domain_, &reply).ok());
    EXPECT_EQ(reply.share_size(), 1);
  }

  static constexpr const char* sharePath = "/core/getshareforid";
};

TEST_F(SharingFrameTest, EveryMethodRefusesARequestWithoutADomainBeforeAnyServerRequest) {
  // Keeps the loop honest: a row dropped from the table would otherwise just reduce what is
  // checked.
  ASSERT_EQ(std::size(prefixRows), 30u);
  for (const auto& row : prefixRows) {
    SCOPED_TRACE(row.method);
    log_.clear();
    auto reply = message(std::string(row.method) + "Result");
    // The false leaves the domain out of the request, which is the condition under test.
    const grpc::Status status = call(row.method, *request(row.method, "", false), reply.get());
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(status.error_message(), "Domain not specified");
    // Compares the whole log and not a count, so an additional line from the call fails the row as
    // well.
    EXPECT_EQ(log_.lines(),
              std::vector<std::string>{std::string(row.prefix) + "Domain not specified"});
  }
  // Looked at once after the loop, so it covers the calls of all thirty rows.
  EXPECT_TRUE(server_.requests().empty());
}

// A failure line names the handler's own source file as its place, so that a
// reader of the log files finds the method that failed.
TEST_F(SharingFrameTest, EveryFailureLineNamesTheHandlersSourceFile) {
  resetLogConfigs();
  for (const auto& row : prefixRows) {
    auto reply = message(std::string(row.method) + "Result");
    call(row.method, *request(row.method, "", false), reply.get());
  }
  // The text is read from the files, so lines still waiting in the queue have to be written first,
  // or the last rows could be missing from it.
  writeOutQueuedLogLines();
  const std::string text = test::containerLogText(container_);
  // Comes before the checks because a failed ASSERT in the loop returns at once and would skip it.
  resetLogConfigs();
  for (const auto& row : prefixRows) {
    SCOPED_TRACE(row.method);
    // The trailing newline ties the match to the end of a line, and the leading " - " to the
    // separator just before the prefix.
    const std::string ending = std::string(" - ") + row.prefix + "Domain not specified\n";
    const auto end = text.find(ending);
    ASSERT_NE(end, std::string::npos) << text;
    // Searches backwards from the match for the nearest " | " and steps over its three characters.
    // In "... | StelvoServiceProvider_X - quickShare failed: ..." place then points at the S of
    // the file name.
    const auto place = text.rfind(" | ", end) + 3;
    // 22 is the length of "StelvoServiceProvider_", so the rest of the file name may differ from
    // method to method.
    EXPECT_TRUE(text.compare(place, 22, "StelvoServiceProvider_") == 0)
        << text.substr(place, end - place);
  }
}

// The check is about the presence of the domain message and not about its content. An empty one
// gets past it and the call fails later, with some other message.
TEST_F(SharingFrameTest, ADomainWithAnEmptyIdPassesTheCheck) {
  Domain empty;
  const grpc::Status status = getShareForId(empty);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(status.error_message(), "Domain not specified");
}

TEST_F(SharingFrameTest, SettingsAndConnectorFailuresFollowTheErrorPathUnchanged) {
  struct Case {
    const char* name;
    Setting::SettingKey removed;
    const char* message;
  };
  const Case cases[] = {{"no profile", Setting::PROFILENAME, "Profile name not set"},
                        {"no server", Setting::SERVERURL, "Server URL not set"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop so that each case starts with both settings in place and lacks just
    // the one it deletes.
    const Domain domain =
        accountDomain(account_, Setting::UsernamePassword,
                      {{Setting::COOKIES, FakeVaultrixAccount::cookiesValue(1, "s0")}});
    run(Service::deleteSettings(domain, {c.removed}));
    // Cleared after the deletion, so the count in expectFailure covers the call alone.
    log_.clear();
    expectFailure(getShareForId(domain), std::string("getShareForId failed: ") + c.message,
                  c.message);
  }
  Domain unknown = domain_;
  // A digit appended to the known id gives one that differs from it.
  unknown.set_id(domain_.id() + "9");
  std::string readError;
  try {
    // The expected text is taken from the service itself: the same read with the same unknown
    // domain throws, and the handler must answer with exactly that text. The test therefore holds
    // no copy of the wording.
    run(Service::getSettingValues(unknown, true));
  } catch (const std::exception& error) {
    readError = error.what();
  }
  // Fails if the read did not throw, since the comparison below would then have nothing to compare
  // with.
  ASSERT_FALSE(readError.empty());
  log_.clear();
  expectFailure(getShareForId(unknown), "getShareForId failed: " + readError, readError);
  // Covers the two missing settings and the unknown domain together: each call failed before it
  // reached the server.
  EXPECT_TRUE(server_.requests().empty());
}

// An operation's failure, its status message and its line; the next call
// after it succeeds.
struct OperationFailure {
  const char* name;
  const char* method;
  // Fields of the request in protobuf text format, without the domain.
  std::string request;
  const char* path;
  // Served in order, with the last one repeated for further requests. The list must not be empty,
  // because the handler subtracts one from its size.
  std::vector<FakeReply> replies;
  // The status message, which can be a quoted form such as RetryableError(desc: "503
  // SERVICE_UNAVAILABLE").
  std::string message;
  // The log line, with the method's prefix and the plain text of the error.
  std::string line;
  // Requests expected on the path, which shows whether the failure was retried.
  std::size_t requests;
};

class SharingOperationFailureTest : public SharingFrameTest,
                                    public ::testing::WithParamInterface<OperationFailure> {};

void PrintTo(const OperationFailure& row, std::ostream* out) {
  *out << row.name;
}

TEST_P(SharingOperationFailureTest, AnswersTheFailureAndKeepsServing) {
  const auto& row = GetParam();
  account_.sessionHandler(
      row.path,
      [replies = row.replies, served = std::make_shared<std::size_t>(0)](const RecordedRequest&) {
        // With a single reply the index stays 0: the fourth request of the 503 row still gets the
        // 503.
        const std::size_t next = std::min((*served)++, replies.size() - 1);
        return replies[next];
      });
  auto reply = message(std::string(row.method) + "Result");
  const grpc::Status status = call(row.method, *request(row.method, row.request), reply.get());
  expectFailure(status, row.line, row.message);
  // Must come before the next call, because the GetShareForId rows use the same path and that call
  // would add one to the count.
  EXPECT_EQ(server_.requestCount(row.path), row.requests);
  expectNextCallSucceeds();
}

// A 400 or 404 ends after one request, while the repeated 503 is asked for four times. The 404 row
// passes the server's own words on, but the 400 row answers with the client's text and drops the
// server's "no". FileInfoWithoutOneEntry fails on a reply that arrived without an HTTP error, and
// takes its log text from ServerError so that it follows changes in the wording.
INSTANTIATE_TEST_SUITE_P(
    Stelvo, SharingOperationFailureTest,
    ::testing::Values(
        OperationFailure{
            "CommandResultZero",
            "DeleteShare",
            R"(shareid: "S")",
            "/core/deleteshare",
            {FakeReply::xml(commandXml("0", "m"))},
            R"(NonRetryableError(desc: "Cannot deleteShare for shareId: S - result 0"))",
            "deleteShare failed: Cannot deleteShare for shareId: S - result 0",
            1},
        OperationFailure{"ServerMessageOnNotFound",
                         "GetShareForId",
                         R"(shareid: "S")",
                         "/core/getshareforid",
                         {FakeReply::xml(commandXml("0", "Share \"S\" is gone"), 404)},
                         R"(message("Share \"S\" is gone"))",
                         "getShareForId failed: Share \"S\" is gone",
                         1},
        OperationFailure{
            "BadRequestIsNotRetried",
            "GetSharePassword",
            R"(shareid: "S")",
            "/core/getsharepassword",
            {FakeReply::xml(commandXml("0", "no"), 400)},
            R"(NonRetryableError(desc: "400 Unable to get share password from server for shareId S."))",
            "getSharePassword failed: 400 Unable to get share password from server "
            "for shareId S.",
            1},
        OperationFailure{"UnavailableAfterEveryRetry",
                         "GetShareForId",
                         R"(shareid: "S")",
                         "/core/getshareforid",
                         {FakeReply::xml("", 503)},
                         R"(RetryableError(desc: "503 SERVICE_UNAVAILABLE"))",
                         "getShareForId failed: 503 SERVICE_UNAVAILABLE",
                         4},
        OperationFailure{
            "FileInfoWithoutOneEntry",
            "GetFileInfo",
            R"(file: "/a")",
            "/core/fileinfo",
            {FakeReply::xml("<fileinfo></fileinfo>")},
            "FileDoesNotExistOnServer",
            "getFileInfo failed: " + ServerError::FileDoesNotExistOnServer().errorDescription(),
            1}),
    [](const ::testing::TestParamInfo<OperationFailure>& info) {
      // GoogleTest makes this part of the test's name, so the row names must be unique and hold
      // only letters, digits and underscores.
      return std::string(info.param.name);
    });

TEST_F(SharingFrameTest, RetriesWaitTheClientsBackOff) {
  account_.sessionReply(sharePath, FakeReply::xml("", 503));
  EXPECT_FALSE(getShareForId(domain_).ok());
  // Two waits of 2 and 4 seconds plus up to a second each: about 7 s in all.
  const auto waits = delays();
  // Asserted because the lines below index both entries.
  ASSERT_EQ(waits.size(), 2u);
  // The values are nanoseconds, so the first wait must lie from 2 to 3 s and the second from 4 to
  // 5 s. The ranges do not overlap, so a wait that failed to grow is caught.
  EXPECT_GE(waits[0], 2'000'000'000u);
  EXPECT_LE(waits[0], 3'000'000'000u);
  EXPECT_GE(waits[1], 4'000'000'000u);
  EXPECT_LE(waits[1], 5'000'000'000u);
}

TEST_F(SharingFrameTest, ACommandReplyThatIsNoXmlAnswersTheReadError) {
  account_.sessionReply("/core/deleteshare", FakeReply::xml("this is no xml"));
  DeleteShareParams params;
  *params.mutable_domain() = domain_;
  params.set_shareid("S");
  DeleteShareResult reply;
  const grpc::Status status = call("DeleteShare", params, &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  // With an empty message the count below would look for the bare prefix. The reader's wording is
  // not fixed here: status and log line just have to agree.
  ASSERT_FALSE(status.error_message().empty());
  EXPECT_EQ(log_.count("deleteShare failed: " + status.error_message()), 1u);
  expectNextCallSucceeds();
}

TEST_F(SharingFrameTest, AnExpiredSessionLogsInAgainAndTheRepeatCarriesTheNewCookie) {
  // Stores a session that the account does not accept, so the first request has to be refused and
  // a login has to follow.
  save(domain_, Setting::COOKIES, FakeVaultrixAccount::cookiesValue(1, "expired"));
  account_.sessionReply(sharePath, FakeReply::xml(shareReply()));
  GetShareForIdResult reply;
  ASSERT_TRUE(getShareForId(domain_, &reply).ok());
  EXPECT_EQ(reply.share_size(), 1);
  EXPECT_EQ(account_.sessionsOpened(), 1);
  const auto sent = server_.requestsTo(sharePath);
  // Exactly one repeat: the first request still carries the old cookie and the second the one from
  // the new login.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(FakeVaultrixAccount::sessionOf(sent[0]), "expired");
  EXPECT_EQ(FakeVaultrixAccount::sessionOf(sent[1]), account_.session());
}

TEST_F(SharingFrameTest, CallsOfOneDomainRunAtOnceWhileTheServiceKeepsAnswering) {
  account_.sessionReply(sharePath, FakeReply::xml(shareReply()));
  // One hang for each of the five calls, so that none completes before the others have arrived.
  server_.failNext(sharePath, Fault::hang(), 5);
  std::vector<std::future<grpc::Status>> calls;
  for (int i = 0; i < 5; ++i) {
    // The async policy gives each call its own thread. A deferred call would not start before
    // get(), and the wait below would find nothing at the server.
    calls.push_back(std::async(std::launch::async, [this] { return getShareForId(domain_); }));
  }
  // Five requests held together can't happen if calls of one domain queue behind each other.
  // EXPECT and not ASSERT, because leaving here would skip releaseHangs while the futures'
  // destructors wait for their calls.
  EXPECT_TRUE(server_.waitForInFlight(sharePath, 5));
  VersionParams version;
  version.set_version(1);
  VersionResult answer;
  // Answered while the five calls are still held, which shows that they don't use up the service's
  // ability to respond.
  EXPECT_TRUE(call("Version", version, &answer).ok());
  server_.releaseHangs();
  for (auto& pending : calls) EXPECT_TRUE(pending.get().ok());
}

TEST_F(SharingFrameTest, ACallWhoseClientGivesUpStillRunsToItsEnd) {
  account_.sessionReply(sharePath, FakeReply::xml(shareReply()));
  server_.failNext(sharePath, Fault::hang());
  // Uses the stub directly because the test needs the ClientContext in its own hands to cancel it.
  auto stub = dispatch_.stub();
  grpc::ClientContext context;
  GetShareForIdParams params;
  *params.mutable_domain() = domain_;
  params.set_shareid("S");
  GetShareForIdResult reply;
  // A second thread has to cancel, since the call below blocks this one until it ends.
  std::thread giveUp([&] {
    // Only once the request is at the server, so that the handler surely runs.
    if (server_.waitForHeld(sharePath, 1)) context.TryCancel();
  });
  EXPECT_EQ(stub->GetShareForId(&context, params, &reply).error_code(),
            grpc::StatusCode::CANCELLED);
  giveUp.join();
  // Released only after the client has its CANCELLED, so what the handler does from here on
  // happens without a waiting client.
  server_.releaseOneHang();
  // The reply line comes only once the server's answer has been read.
  EXPECT_TRUE(test::eventually([&] { return log_.count("getShareForId S: ") == 1; }));
  // Read after the reply line has appeared, when the handler is done with the server. One request
  // means that the cancellation led to no repeat.
  EXPECT_EQ(server_.requestCount(sharePath), 1u);
  expectNextCallSucceeds();
}

TEST_F(SharingFrameTest, ReturnedPasswordsReachTheClientButNoLogLine) {
  // Cleared once before the loop, so the check at the end covers the lines of both methods.
  log_.clear();
  const std::string password = "Pw-returned-7";
  for (const char* method : {"GetSharePassword", "GetRandomPassword"}) {
    SCOPED_TRACE(method);
    const std::string path = std::string(method) == "GetSharePassword" ? "/core/getsharepassword"
                                                                       : "/core/getrandompassword";
    account_.sessionReply(path, FakeReply::xml(commandXml("1", password)));
    auto reply = message(std::string(method) + "Result");
    ASSERT_TRUE(call(method, *request(method, R"()"), reply.get()).ok());
    // Shows that the password really passed through the call. Without this the search of the log
    // could succeed because there was nothing to find.
    EXPECT_NE(reply->DebugString().find(password), std::string::npos);
  }
  for (const auto& line : log_.lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST_F(SharingFrameTest, PasswordsInARefusalReachNeitherTheLogNorTheStatus) {
  struct Case {
    const char* name;
    const char* method;
    std::string request;
    const char* path;
    FakeReply reply;
    // The text to search for: a password the request sent, or one the server put into its refusal.
    const char* secret;
  };
  const Case cases[] = {
      {"sent password echoed", "SetAllowPublicAccess", R"(shareId: "S" sharePassword: "Hunter-22")",
       "/core/setallowpublicaccess",
       FakeReply::xml(commandXml("0", "Password Hunter-22 is too weak"), 400), "Hunter-22"},
      {"sent password in an update", "UpdateShare", R"(shareid: "S" sharepassword: "Hunter-23")",
       "/core/updateshare", FakeReply::xml(commandXml("0", "Hunter-23 refused"), 404), "Hunter-23"},
      {"returned password in a refusal", "GetSharePassword", R"(shareid: "S")",
       "/core/getsharepassword", FakeReply::xml(commandXml("0", "Pw-returned-8"), 404),
       "Pw-returned-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    account_.sessionReply(c.path, c.reply);
    auto reply = message(std::string(c.method) + "Result");
    const grpc::Status status = call(c.method, *request(c.method, c.request), reply.get());
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(status.error_message().find(c.secret), std::string::npos) << status.error_message();
    // An empty log would pass the loop below without proving anything.
    EXPECT_FALSE(log_.lines().empty());
    for (const auto& line : log_.lines()) EXPECT_EQ(line.find(c.secret), std::string::npos) << line;
  }
}

// The status message quotes the server's text and escapes a quote or a
// backslash in it, so a password holding one no longer reads as sent there.
TEST_F(SharingFrameTest, APasswordWithAQuoteOrABackslashStaysOutOfTheStatus) {
  struct Case {
    const char* name;
    const char* method;
    std::string request;
    const char* path;
    // The password as the XML body carries it. The request's Hun\"ter-31 means Hun"ter-31 in text
    // format, and the body spells that quote as &quot;, so both sides decode to the same password.
    const char* echoed;
  };
  const Case cases[] = {
      {"quote, echoed in a refused access change", "SetAllowPublicAccess",
       R"(shareId: "S" sharePassword: "Hun\"ter-31")", "/core/setallowpublicaccess",
       "Hun&quot;ter-31"},
      {"backslash, echoed in a refused update", "UpdateShare",
       R"(shareid: "S" sharepassword: "Hun\\ter-32")", "/core/updateshare", "Hun\\ter-32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    account_.sessionReply(
        c.path,
        FakeReply::xml(commandXml("0", "Password " + std::string(c.echoed) + " refused"), 404));
    auto reply = message(std::string(c.method) + "Result");
    const grpc::Status status = call(c.method, *request(c.method, c.request), reply.get());
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
    // The exact text shows that the password alone is replaced by *** and the server's other words
    // remain.
    EXPECT_EQ(status.error_message(), R"(message("Password *** refused"))");
    EXPECT_FALSE(log_.lines().empty());
    // Looks for the piece after the quote or backslash, which both passwords share, so a password
    // masked only up to that character is found too.
    for (const auto& line : log_.lines()) EXPECT_EQ(line.find("ter-3"), std::string::npos) << line;
  }
}

TEST_F(SharingFrameTest, SystemStatusSetsEveryFieldAndReadsTheApiLevelStrictly) {
  // The text must be a whole number with at most one sign. A trailing letter, a leading space, a
  // second sign, a sign alone and an empty text each give 0 and not an error, and "12a" does not
  // count as 12.
  const std::pair<const char*, std::int64_t> levels[] = {
      {"12", 12}, {"+7", 7}, {"-3", -3}, {"12a", 0}, {" 12", 0}, {"", 0}, {"+-1", 0}, {"+", 0}};
  for (const auto& [text, level] : levels) {
    SCOPED_TRACE(text);
    account_.systemStatus("23.261", text, "Alice");
    GetSystemStatusParams params;
    *params.mutable_domain() = domain_;
    GetSystemStatusResult reply;
    ASSERT_TRUE(call("GetSystemStatus", params, &reply).ok());
    ASSERT_TRUE(reply.has_systemstatus());
    const auto& status = reply.systemstatus();
    EXPECT_EQ(status.apilevel(), level);
    const auto* descriptor = status.GetDescriptor();
    // Walks the message by reflection because a field left unset reads the same as one set to 0 or
    // to an empty text. HasField tells them apart, also for the rows whose level is 0.
    for (int i = 0; i < descriptor->field_count(); ++i) {
      EXPECT_TRUE(status.GetReflection()->HasField(status, descriptor->field(i)))
          << descriptor->field(i)->name();
    }
    // A field added to the message changes this count and so brings its author to this test.
    EXPECT_EQ(descriptor->field_count(), 17);
  }
}

}  // namespace
}  // namespace vx::testing
