/*
 * Runs the session, login and domain removal calls through a dispatch server, with a fake account
 * server behind it that records requests and can be told to fail or hang. A test usually prepares
 * a domain with accountDomain(), sends a request with call(), and then compares the reply with the
 * traces left elsewhere: the requests the fake received, the stored cookies, the log, the UI
 * events and the domain registry. Handler timings and pending second-factor tokens live in shared
 * objects, so tests that change them depend on a reset afterwards. The splitting of folded cookie
 * headers is tested directly, without a server.
 */
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/Pending2FAStore.h"
#include "Backend/Service/Service.h"
#include "Common/Server/Http/HTTPCookie.h"
#include "Common/Server/Http/MemoryCookieStorage.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;
using Account = FakeVaultrixAccount;

// The session, authentication and removal methods on the in-process dispatch
// server, against the fake account.
class SessionHandlersTest : public testing::LoginRoadFixture {
 protected:
  void TearDown() override {
    // No new call can come in once the server is stopped, and the tasks already started are waited
    // for before the timings they may read are replaced.
    server_.stop();
    waitForTasks();
    // handlerTimings() hands out a reference to shared state. Without this reset, the short lock
    // timeout or the replaced endProcess of one test would still apply in the next.
    handlerTimings() = HandlerTimings::defaults();
    LoginRoadFixture::TearDown();
  }

  template <class Reply>
  grpc::Status call(const std::string& method, const google::protobuf::Message& request,
                    Reply* reply) {
    return server_.callPath("/Stelvo/" + method, request, reply);
  }
  // The headers are a list of pairs and not a map, because a response may repeat Set-Cookie and
  // the order of the repeats decides which cookie wins.
  SetCookiesFromHTTPHeadersParams cookieParams(
      const Domain& domain, const std::string& url,
      const std::vector<std::pair<std::string, std::string>>& headers) {
    SetCookiesFromHTTPHeadersParams request;
    *request.mutable_domain() = domain;
    request.set_url(url);
    for (const auto& [key, value] : headers) {
      HTTPHeader* header = request.add_headers();
      header->set_key(key);
      header->set_value(value);
    }
    return request;
  }
  // Reads the jar back from the saved COOKIES setting, so it shows what was stored and not what a
  // handler holds in memory.
  std::vector<std::string> storedCookieValues(const Domain& domain) {
    std::vector<std::string> values;
    for (const auto& cookie :
         MemoryCookieStorage(settingOf(domain, Setting::COOKIES).value()).cookies())
      values.push_back(cookie.name() + "=" + cookie.value());
    return values;
  }

  // The account is built on this server and must be declared after it. Note the two names: server
  // is the fake remote side, while server_ is the dispatch server under test.
  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
  test::DispatchServer server_;
};

TEST_F(SessionHandlersTest, MissingDomainIsRefusedWithTheMethodsOwnText) {
  // The request is held by reference. The temporaries in the braces below live as long as the
  // array, because brace initialization of an aggregate extends their lifetime.
  struct Row {
    const char* method;
    const google::protobuf::Message& request;
    const char* message;
  };
  const Row rows[] = {
      {"Reauthenticate", ReauthenticateParams(), "Domain not set"},
      {"SetCookiesFromHTTPHeaders", SetCookiesFromHTTPHeadersParams(), "Domain not set"},
      {"ResetServerLatency", ResetServerLatencyParams(), "Domain not specified"},
      {"RemoveDomain", RemoveDomainParams(), "Domain not set"}};
  for (const Row& row : rows) {
    // Only the status is examined, so one reply type serves for the four methods.
    EmptyResult reply;
    const grpc::Status status = call(row.method, row.request, &reply);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL) << row.method;
    EXPECT_EQ(status.error_message(), row.message) << row.method;
  }
  // Comparing the whole list, and not just searching for the line, also shows that the failure was
  // logged once.
  EXPECT_EQ(log_.linesStartingWith("resetServerLatency failed: "),
            std::vector<std::string>{"resetServerLatency failed: Domain not specified"});
}

TEST_F(SessionHandlersTest, ReauthenticateAnswersTheStatusWithAnEmptyMessageAndLoginDone) {
  account.loginReply(FakeReply::xml(
      testing::commandReply("0", "Invalid Username or Password. Password is Case Sensitive."),
      400));
  const Domain domain = accountDomain(account);
  ReauthenticateParams request;
  *request.mutable_domain() = domain;
  request.set_cookiegeneration(0);
  ReauthenticateResult reply;
  // A refused login is not a failed call: the call ends with OK and the refusal is in the reply's
  // status. The text for the user travels in the LOGIN_DONE event instead.
  ASSERT_TRUE(call("Reauthenticate", request, &reply).ok());
  EXPECT_EQ(reply.status(), LOGIN_INVALID_USERNAME_PASSWORD);
  EXPECT_EQ(reply.message(), "");
  // The event comes separately from the reply, so it is awaited rather than looked up.
  const SingleUiEvent done = awaitEvent(domain, SingleUiEvent::LOGIN_DONE);
  EXPECT_EQ(done.loginresult(), LOGIN_INVALID_USERNAME_PASSWORD);
  EXPECT_FALSE(done.loginfailuremsg().empty());
}

TEST_F(SessionHandlersTest, GetAuthInfoReadsTheSingleSignOnFlag) {
  GetAuthInfoResult reply;
  grpc::Status status = call("GetAuthInfo", GetAuthInfoParams(), &reply);
  EXPECT_EQ(status.error_message(), "Server URL is empty");
  // The refusal comes before anything is sent, so the fake has seen no request at all.
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_EQ(log_.count("getAuthInfo failed: Server URL is empty"), 1u);

  // Of these three values, only "1" turns the flag on. Starting with the true case also means that
  // a value left over in the reused reply would show up in the second row.
  for (const auto& [flag, enforced] :
       std::vector<std::pair<std::string, bool>>{{"1", true}, {"0", false}, {"", false}}) {
    server.reply("/core/getauthenticationinfo", "<authenticationinfo><info><ssodirectonly>" + flag +
                                                    "</ssodirectonly></info></authenticationinfo>");
    GetAuthInfoParams request;
    request.set_serverurl(server.baseURL());
    ASSERT_TRUE(call("GetAuthInfo", request, &reply).ok());
    EXPECT_EQ(reply.isssoenforced(), enforced) << flag;
  }
}

TEST_F(SessionHandlersTest, Select2FAMethodNeedsAChallengeAndKeepsTheNewToken) {
  const Domain domain = accountDomain(account);
  Select2FAMethodParams request;
  *request.mutable_domain() = domain;
  request.set_method(SingleUiEvent::METHODS_FOR_2FA_EMAIL);
  Select2FAMethodResult reply;
  ASSERT_TRUE(call("Select2FAMethod", request, &reply).ok());
  EXPECT_EQ(reply.status(), GENERIC_LOGIN_ERROR);
  EXPECT_EQ(reply.message(), "No active 2FA challenge");
  // Without a pending token there is nothing to refer to, so the handler answers by itself and
  // does not ask the server for a code.
  EXPECT_EQ(server.requestCount("/core/send2faotp"), 0u);

  // The token is kept per domain id, which is how the handler finds the challenge that belongs to
  // the request.
  Pending2FAStore::shared().setToken("token-1", domain.id());
  server.reply("/core/send2faotp", testing::commandReply("1", "token-2"));
  ASSERT_TRUE(call("Select2FAMethod", request, &reply).ok());
  EXPECT_EQ(reply.status(), OK);
  EXPECT_EQ(reply.message(), "");
  // The request carries the old token and its answer brings the next one, which replaces it:
  // "token-1" goes out and "token-2" is kept. A later request that still used "token-1" would name
  // the previous challenge step.
  EXPECT_EQ(server.requestsTo("/core/send2faotp").back().formValue("token"), "token-1");
  EXPECT_EQ(Pending2FAStore::shared().token(domain.id()), "token-2");

  // A connection lost on the one-time-code request is the server client's
  // retryable failure, not the login's network issue: a challenge failure.
  server.failNext("/core/send2faotp", Fault::drop(), 10);
  ASSERT_TRUE(call("Select2FAMethod", request, &reply).ok());
  EXPECT_EQ(reply.status(), TWO_FA_CHALLENGE_FAILURE);
  // Described as a failed call would be; the log line has the localized text.
  EXPECT_EQ(reply.message().rfind("RetryableError(desc: \"", 0), 0u) << reply.message();
  // The same failure is worded in two ways: the reply has the technical RetryableError form, and
  // the log line must not contain it.
  const auto failed = log_.linesStartingWith("select2FAMethod failed: ");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].find("RetryableError("), std::string::npos) << failed[0];
  // A failed request brings no new token, so the last one stays and the user can try again.
  EXPECT_EQ(Pending2FAStore::shared().token(domain.id()), "token-2");
  // The store is shared and outlives this test, so the token is removed by hand.
  Pending2FAStore::shared().removeToken(domain.id());
}

TEST_F(SessionHandlersTest, SetCookiesReplacesTheJarOneGenerationHigher) {
  const Domain domain = accountDomain(account, Setting::SingleSignOn,
                                      {{Setting::COOKIES, Account::cookiesValue(4, "s0")}});
  SetCookiesFromHTTPHeadersResult reply;
  // None of these headers sets a cookie, and still the old "s0" jar is emptied and the generation
  // goes from 4 to 5. The URL has no scheme here and is accepted; the empty one further down is
  // not.
  ASSERT_TRUE(call("SetCookiesFromHTTPHeaders",
                   cookieParams(domain, "127.0.0.1", {{"X-Other", "1"}}), &reply)
                  .ok());
  EXPECT_EQ(storedGeneration(domain), 5);
  EXPECT_TRUE(storedCookieValues(domain).empty()) << "the jar is replaced, not merged";

  ASSERT_TRUE(
      call("SetCookiesFromHTTPHeaders",
           cookieParams(
               domain, "https://127.0.0.1/",
               {{"Set-Cookie", "a=1; Path=/"},
                {"Set-Cookie", "b=2; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/, c=3; Path=/"}}),
           &reply)
          .ok());
  // Two headers came in under the same key. The second replaces the first, so a=1 is lost, and its
  // folded value then yields b=2 and c=3. The comma inside the Expires date does not count as a
  // separator.
  EXPECT_EQ(storedGeneration(domain), 6);
  EXPECT_EQ(storedCookieValues(domain), (std::vector<std::string>{"b=2", "c=3"}))
      << "the later header of a key wins; a folded value holds two cookies";

  const grpc::Status status =
      call("SetCookiesFromHTTPHeaders", cookieParams(domain, "", {}), &reply);
  EXPECT_EQ(status.error_message(), "Cannot create URL object");
  // The refused call leaves the generation at 6, so a bad URL does not use up a number.
  EXPECT_EQ(storedGeneration(domain), 6);
}

TEST_F(SessionHandlersTest, SetCookiesRefusesAGenerationThatCannotBeRaised) {
  // This is the largest value a signed 64-bit generation can hold, and adding one would overflow.
  // The handler refuses the request and leaves the stored jar at this generation.
  constexpr auto kHighest = std::numeric_limits<std::int64_t>::max();
  const Domain domain = accountDomain(account, Setting::SingleSignOn,
                                      {{Setting::COOKIES, Account::cookiesValue(kHighest, "s0")}});
  SetCookiesFromHTTPHeadersResult reply;
  const grpc::Status status =
      call("SetCookiesFromHTTPHeaders", cookieParams(domain, "https://127.0.0.1/", {}), &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "The cookie generation cannot be raised");
  EXPECT_EQ(storedGeneration(domain), kHighest);
}

// Cutting at each comma would give three pieces here: "a=1; Expires=Wed", "21 Oct 2037 07:28:00
// GMT" and "b=2". The comma after the weekday has to stay with its cookie, and only the one before
// "b=2" separates two cookies.
TEST(FoldedSetCookieTest, SplitsAtCookiesNotAtDates) {
  EXPECT_EQ(HTTPCookie::splitFoldedSetCookie("a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT, b=2"),
            (std::vector<std::string>{"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT", "b=2"}));
  EXPECT_EQ(HTTPCookie::splitFoldedSetCookie("a=1"), std::vector<std::string>{"a=1"});
}

TEST_F(SessionHandlersTest, RemoveDomainLocksTheSessionThenRemovesWithTheGivenMode) {
  // The mode is an optional int, so a row can leave it out or hold a number such as 7 that the
  // handler does not recognise. Both lead to removeAll, the same as a request that asks for
  // nothing special.
  struct Row {
    const char* name;
    std::optional<int> mode;
    platform::FileProviderDomainRemovalMode expected;
  };
  const Row rows[] = {{"Absent", std::nullopt, platform::FileProviderDomainRemovalMode::removeAll},
                      {"PreserveDownloaded", 2,
                       platform::FileProviderDomainRemovalMode::preserveDownloadedUserData},
                      {"Unrecognised", 7, platform::FileProviderDomainRemovalMode::removeAll}};
  for (const Row& row : rows) {
    const Domain domain = accountDomain(account);
    platform::FileProviderDomain mounted;
    // The registry knows a domain by its name, not by its id, and the removal checked below is
    // recorded under that name.
    mounted.identifier = domain.name();
    registry_->addDomain(mounted);
    RemoveDomainParams request;
    *request.mutable_domain() = domain;
    if (row.mode) request.set_domainremovalmode(static_cast<AFPDomainRemovalMode>(*row.mode));
    // The fake's request count runs on through the rows, so each row compares with the count taken
    // just before its own call.
    const auto locks = server.requestCount("/core/locksession");
    EmptyResult reply;
    ASSERT_TRUE(call("RemoveDomain", request, &reply).ok()) << row.name;
    EXPECT_EQ(server.requestCount("/core/locksession"), locks + 1) << row.name;
    EXPECT_EQ(registry_->removals().back(),
              (platform::FileProviderDomainManager::Removal{domain.name(), row.expected}))
        << row.name;
    // The domain must be gone from the store as well as from the registry, and looking it up then
    // throws.
    EXPECT_THROW(run(Service::getDomain(domain.name())), std::exception) << row.name;
  }
}

TEST_F(SessionHandlersTest, RemoveDomainGoesOnPastAHangingServerOrNone) {
  // Shortened so that the test does not sit out the usual wait for a server that does not answer.
  handlerTimings().lockSessionTimeoutSeconds = 0.2;
  const Domain hanging = accountDomain(account);
  server.failNext("/core/locksession", Fault::hang());
  RemoveDomainParams request;
  *request.mutable_domain() = hanging;
  EmptyResult reply;
  ASSERT_TRUE(call("RemoveDomain", request, &reply).ok());
  // Released only after the call has returned, so it was the timeout that ended the wait and not a
  // late answer.
  server.releaseHangs();
  EXPECT_EQ(log_.count("Lock session failed: "), 1u);

  const Domain noServer = addDomain("app#9");
  // The domain now has a profile name but no server address. One of the two is not enough for
  // locking a session, so the removal goes on without sending a request.
  save(noServer, Setting::PROFILENAME, "alice");
  *request.mutable_domain() = noServer;
  const auto requests = server.requests().size();
  ASSERT_TRUE(call("RemoveDomain", request, &reply).ok());
  EXPECT_EQ(server.requests().size(), requests);
  EXPECT_EQ(log_.count("No profilename or serverurl yet, not trying to lockSession"), 1u);
}

TEST_F(SessionHandlersTest, ExitDisconnectsTheMountedDomainsInOrderThenEnds) {
  test::ScopedEnvironment installedTables("CORVEXA_RESOURCES_DIR", VX_RESOURCES_DIR);
  std::promise<int> ended;
  // Replaces the real end of the process, which would take the test program down with it, and
  // passes the status to the test. The promise can be set once; a second call would throw.
  handlerTimings().endProcess = [&ended](int status) {
    ended.set_value(status);
  };
  std::vector<Domain> domains;
  for (const char* name : {"app#1", "app#2"}) {
    domains.push_back(addDomain(name, false));
    platform::FileProviderDomain mounted;
    mounted.identifier = name;
    registry_->addDomain(mounted);
  }
  ExitResult reply;
  ASSERT_TRUE(call("Exit", EmptyParams(), &reply).ok());
  EXPECT_EQ(reply.code(), 0);
  // The reply and the end of the process are separate events, so the end is awaited with a limit.
  auto status = ended.get_future();
  ASSERT_EQ(status.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(status.get(), 0);
  // The handler ends the process after disconnecting, so once the status has arrived the registry
  // can be read without further waiting. The domains are still listed: exiting disconnects them
  // but does not remove them.
  for (const auto& domain : registry_->getDomains()) {
    EXPECT_FALSE(domain.connected) << domain.identifier;
    EXPECT_EQ(domain.disconnectOptions, 1u) << "temporary";
    EXPECT_EQ(domain.disconnectReason,
              "Corvexa Quorle is not running. Start it again to reach your files.");
  }
}

}  // namespace
}  // namespace vx
