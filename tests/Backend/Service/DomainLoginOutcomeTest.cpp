#include <gtest/gtest.h>

#include "Backend/Service/DeviceAuthenticationError.h"
#include "Backend/Service/LoginFailureRules.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Errors/HttpError.h"
#include "Common/Server/Errors/ServerError.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using Account = FakeVaultrixAccount;

class DomainLoginOutcomeTest : public testing::LoginRoadFixture {
 protected:
  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
};

std::string refusal(const std::string& message) {
  return commandReply("0", message);
}

// One server reply and the outcome it ends in. With `secondStep` the login
// asks for a second factor and the reply is that of the second step.
struct ReplyCase {
  const char* name;
  bool secondStep;
  FakeReply reply;
  StartResults status;
  std::string message;
};

class DomainLoginReplyOutcomeTest : public DomainLoginOutcomeTest,
                                    public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(DomainLoginReplyOutcomeTest, EndsInTheStatusAndMessage) {
  const ReplyCase& row = GetParam();
  if (row.secondStep) {
    account.loginReply(FakeReply::xml(commandReply("3", "2fa_sms_token")));
    account.twoFactorReply(row.reply);
  } else {
    account.loginReply(row.reply);
  }
  const auto domain = accountDomain(account);
  auto pending = startLogin(domain, std::nullopt, true);
  if (row.secondStep) {
    awaitEvent(domain, SingleUiEvent::SHOW_2FA_WINDOW);
    save(domain, Setting::CODE_2FA, "000000");
  }
  EXPECT_EQ(finish(pending), (LoginOutcome{std::nullopt, row.status, row.message, true}));
  EXPECT_EQ(settingOf(domain, Setting::COOKIES), std::nullopt);
}

const std::string kUnavailable =
    R"(loginDomain failed: RetryableError(desc: "503 SERVICE_UNAVAILABLE"))";

INSTANTIATE_TEST_SUITE_P(
    ServerReplies, DomainLoginReplyOutcomeTest,
    ::testing::Values(
        ReplyCase{"WrongPassword", false,
                  FakeReply::xml(refusal("Invalid Username or Password. Password is Case "
                                         "Sensitive."),
                                 400),
                  LOGIN_INVALID_USERNAME_PASSWORD,
                  "Problem with login to the account: BAD_REQUEST: Invalid Username or Password. "
                  "Password is Case Sensitive.."},
        ReplyCase{
            "Blocked", false,
            FakeReply::xml(
                refusal("The login id of this device has been blocked by Administrator."), 400),
            USER_BLOCKED_BY_ADMIN,
            "The login id of this device has been blocked by Administrator."},
        ReplyCase{"ChallengeFailure", false, FakeReply::xml(refusal("2FA Challenge Failure"), 400),
                  TWO_FA_CHALLENGE_FAILURE, "2FA Challenge Failure. Please contact administator."},
        ReplyCase{"OtherRefusal", false, FakeReply::xml(refusal("Account expired"), 400),
                  GENERIC_LOGIN_ERROR, "Account expired"},
        ReplyCase{"NotVaultrix", false, FakeReply::xml("", 404), SERVER_NOT_VXSERVER,
                  "The specified server is not Vaultrix Server."},
        ReplyCase{"DeviceCodeTimedOut", false, FakeReply::xml(commandReply("10")),
                  SERVER_UNREACHABLE, "loginDomain failed: DeviceCodeAuthTimeout"},
        ReplyCase{"Unavailable", false, FakeReply::xml("", 503), SERVER_UNREACHABLE, kUnavailable},
        ReplyCase{"RejectedCode", true, FakeReply::xml(refusal("Invalid or expired code"), 400),
                  TWO_FA_INVALID_CODE, "Invalid or expired code"},
        ReplyCase{"SecondStepUnavailable", true, FakeReply::xml("", 503), TWO_FA_SERVER_UNREACHABLE,
                  kUnavailable}),
    [](const auto& info) { return std::string(info.param.name); });

// Failures that no reply of the server leads to go through the rule alone.
struct FailureCase {
  const char* name;
  std::exception_ptr failure;
  bool twoFactorPhase;
  StartResults status;
  std::string message;
};

class LoginFailureRuleTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoginFailureRuleTest, MapsTheFailure) {
  const FailureCase& row = GetParam();
  EXPECT_EQ(loginFailureRules::failedStep(row.failure, row.twoFactorPhase),
            (LoginOutcome{std::nullopt, row.status, row.message, true}));
}

template <class E>
std::exception_ptr failure(E error) {
  return std::make_exception_ptr(std::move(error));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoginFailureRuleTest,
    ::testing::Values(
        FailureCase{
            "WrongPasswordInTheSecondStep", failure(ServerError::InvalidUserNameOrPassword("no")),
            true, TWO_FA_LOGIN_INVALID_USERNAME_PASSWORD, "Problem with login to the account: no."},
        FailureCase{"NetworkIssue", failure(ServerError::NetworkIssue("down")), false,
                    SERVER_UNREACHABLE, "Problem with network: down."},
        FailureCase{"NetworkIssueInTheSecondStep", failure(ServerError::NetworkIssue("down")), true,
                    TWO_FA_SERVER_UNREACHABLE, "Problem with network: down."},
        FailureCase{"BlockedInTheSecondStep", failure(ServerError::UserBlockedByAdmin()), true,
                    USER_BLOCKED_BY_ADMIN,
                    "The login id of this device has been blocked by Administrator."},
        FailureCase{"GenericLoginError", failure(ServerError::GenericLoginError("X-1", "nope")),
                    true, GENERIC_LOGIN_ERROR, "nope"},
        FailureCase{"NotVaultrixInTheSecondStep", failure(ServerError::ServerIsNotVaultrix()), true,
                    SERVER_NOT_VXSERVER, "The specified server is not Vaultrix Server."},
        FailureCase{"OtherServerError", failure(ServerError::NonRetryableError("gone")), false,
                    SERVER_UNREACHABLE, R"(loginDomain failed: NonRetryableError(desc: "gone"))"},
        FailureCase{"WaitGaveUp", failure(DeviceAuthenticationError::timeout()), false,
                    SERVER_UNREACHABLE, "loginDomain failed: timeout"},
        FailureCase{"WaitGaveUpInTheSecondStep", failure(DeviceAuthenticationError::timeout()),
                    true, TWO_FA_SERVER_UNREACHABLE, "loginDomain failed: timeout"},
        FailureCase{"MessageError", failure(CustomError("No AppDir")), false, SERVER_UNREACHABLE,
                    "loginDomain failed: No AppDir"},
        FailureCase{"HttpError", failure(HttpError::status(HttpResponse{418, {}, "", ""})), false,
                    SERVER_UNREACHABLE, "loginDomain failed: Status code: 418"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomainLoginOutcomeTest, ARefusedServerLeavesTheNewJarStored) {
  struct Row {
    const char* appVersion;
    const char* apiLevel;
    const char* displayName;
    StartResults status;
    std::string message;
  };
  const Row rows[] = {
      {"3.0", "3", "Alice", SERVER_ONEVX_INCOMPATIBLE,
       "The specified server is not supported by the client application : your current server "
       "version: 3.0. Please upgrade the server or contact VX support."},
      {"23.300", "4", "", GENERIC_LOGIN_ERROR, "C-1: Cookies invalid immediately after login"},
  };
  for (const Row& row : rows) {
    account.systemStatus(row.appVersion, row.apiLevel, row.displayName);
    const auto domain = accountDomain(account);
    EXPECT_EQ(start(domain), (LoginOutcome{std::nullopt, row.status, row.message, true}));
    EXPECT_EQ(storedSession(domain), account.session()) << row.message;
  }
}

TEST_F(DomainLoginOutcomeTest, AWaitThatGivesUpEndsTheLogin) {
  loginTimings().userAnswerWaitLimit = std::chrono::milliseconds(60);
  const auto domain = accountDomain(account, Setting::DeviceAuthentication);
  EXPECT_EQ(start(domain),
            (LoginOutcome{std::nullopt, SERVER_UNREACHABLE, "loginDomain failed: timeout", true}));
  EXPECT_EQ(eventsOf(domain, SingleUiEvent::DEVAUTHCODE_REQUIRED).size(), 1u);
  EXPECT_EQ(server.requestCount(Account::loginPath), 0u);
}

TEST_F(DomainLoginOutcomeTest, AWrongPasswordIsRecordedAndOnlyAReauthenticationAsksForANewOne) {
  account.loginReply(
      FakeReply::xml(refusal("Invalid Username or Password. Password is Case Sensitive."), 400));
  const std::string message =
      "Problem with login to the account: BAD_REQUEST: Invalid Username or Password. Password is "
      "Case Sensitive..";
  for (const bool fromDomainInit : {true, false}) {
    const auto domain = accountDomain(account);
    EXPECT_EQ(login(domain, std::nullopt, fromDomainInit),
              (LoginOutcome{std::nullopt, LOGIN_INVALID_USERNAME_PASSWORD, message, true}));
    EXPECT_GT(PasswordRetryInformation::shared().retryDelay(domain.id(), "pw-1").first, 0u);
    EXPECT_EQ(eventsOf(domain, SingleUiEvent::SHOW_NEW_PASSWORD_WINDOW).size(),
              fromDomainInit ? 0u : 1u);
  }
}

TEST_F(DomainLoginOutcomeTest, UnusableStoredStateFailsTheLoginBeforeAnyLogin) {
  const auto corrupt =
      accountDomain(account, Setting::UsernamePassword, {{Setting::COOKIES, "not a jar"}});
  EXPECT_ANY_THROW(start(corrupt));

  const auto unnamed = addDomain("app#unnamed");
  save(unnamed, Setting::SERVERURL, server.baseURL());
  try {
    start(unnamed);
    ADD_FAILURE() << "expected a failure";
  } catch (const CustomError& error) {
    EXPECT_STREQ(error.what(), "Profile name not set");
  }
  EXPECT_TRUE(server.requests().empty());

  // A session check that fails for another reason than an expired session.
  server.failNext(Account::listingPath, testing::Fault::withStatus(403));
  const auto forbidden = accountDomain(account, Setting::UsernamePassword,
                                       {{Setting::COOKIES, Account::cookiesValue(1, "s0")}});
  EXPECT_ANY_THROW(start(forbidden));
  EXPECT_EQ(server.requestCount(Account::loginPath), 0u);
}

}  // namespace
}  // namespace vx
