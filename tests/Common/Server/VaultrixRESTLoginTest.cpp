#include <gtest/gtest.h>

#include "Common/Server/Http/HTTPCookie.h"
#include "Common/Server/VaultrixREST.h"
#include "tests/Common/Utilities/TestCaseName.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeReply;
using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::serverErrorOf;
using Case = ServerError::Case;

class VaultrixRESTLoginTest : public ::testing::Test {
 protected:
  std::optional<ServerError> loginError(FakeServerClient& client) {
    return serverErrorOf([&] {
      client.run<bool>([](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
        co_await rest.loginInternal();
        co_return true;
      });
    });
  }
  std::optional<ServerError> twoFactorError(FakeServerClient& client) {
    return serverErrorOf([&] {
      client.run<bool>([](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
        co_await rest.login2FAInternal("2fa_sms_token", "123456");
        co_return true;
      });
    });
  }
  FakeVaultrixServer server;
};

TEST_F(VaultrixRESTLoginTest, PasswordLoginSendsTheCredentialsAndSucceeds) {
  server.reply("/core/loginguest", commandReply("1"));
  FakeServerClient client(server);
  EXPECT_EQ(loginError(client), std::nullopt);
  const auto requests = server.requestsTo("/core/loginguest");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].formValue("userid"), "alice");
  EXPECT_EQ(requests[0].formValue("password"), "secret-pw");
  EXPECT_EQ(requests[0].formValue("tfa"), "1");
  EXPECT_EQ(requests[0].formValue("dsc"), std::nullopt);
  EXPECT_TRUE(client->cookieStorage->allGood);
  EXPECT_EQ(client->loginCounter, 1u);
  EXPECT_EQ(client.reportedKinds(), std::vector{Setting::NoError});
}

TEST_F(VaultrixRESTLoginTest, DeviceCodeLoginSendsTheCodeInsteadOfAPassword) {
  server.reply("/core/loginguest", commandReply("1"));
  FakeServerClient client(server, 3, Setting::DeviceAuthentication);
  EXPECT_EQ(loginError(client), std::nullopt);
  const auto request = server.requestsTo("/core/loginguest").at(0);
  EXPECT_EQ(request.formValue("dsc"), "secret-pw");
  EXPECT_EQ(request.formValue("password"), std::nullopt);
}

struct ReplyCase {
  const char* label;
  std::string reply;
  Case errorCase;
  std::string text;
};

class VaultrixRESTLoginReplyTest : public VaultrixRESTLoginTest,
                                   public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(VaultrixRESTLoginReplyTest, MapsTheResult) {
  server.reply("/core/loginguest", GetParam().reply);
  FakeServerClient client(server);
  const auto error = loginError(client);
  ASSERT_TRUE(error) << GetParam().label;
  EXPECT_EQ(error->errorCase(), GetParam().errorCase) << GetParam().label;
  EXPECT_EQ(error->desc(), GetParam().text) << GetParam().label;
  EXPECT_FALSE(client->cookieStorage->allGood);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VaultrixRESTLoginReplyTest,
    ::testing::Values(
        ReplyCase{"no result", "<commands><command/></commands>", Case::NonRetryableError,
                  "Result element not found"},
        ReplyCase{"not xml", "<<<", Case::NonRetryableError, "Result element not found"},
        ReplyCase{"two factors without token", commandReply("3"), Case::NonRetryableError,
                  "2FA token not found as message"},
        ReplyCase{"result 2 with message", commandReply("2", "odd"), Case::NonRetryableError,
                  "odd - result 2"},
        ReplyCase{"result 2 without message", commandReply("2"), Case::NonRetryableError,
                  "result 2"},
        ReplyCase{"device code timeout", commandReply("10"), Case::DeviceCodeAuthTimeout, ""}),
    test::LabelOfCase());

struct ChallengeCase {
  std::string token;
  std::string configured;
  Case errorCase;
  SingleUiEvent::MethodsFor2FA method;
  SingleUiEvent::MethodsFor2FA backup;
};

class VaultrixRESTChallengeTest : public VaultrixRESTLoginTest,
                                  public ::testing::WithParamInterface<ChallengeCase> {};

TEST_P(VaultrixRESTChallengeTest, TwoFactorsRequiredNameTheMethodAndBackup) {
  const auto& param = GetParam();
  const std::string extra =
      param.configured.empty() ? "" : "<mfa_configured>" + param.configured + "</mfa_configured>";
  server.reply("/core/loginguest", commandReply("3", param.token, extra));
  FakeServerClient client(server);
  const auto error = loginError(client);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), param.errorCase);
  EXPECT_EQ(error->token(), param.token);
  EXPECT_EQ(error->method(), param.method);
  EXPECT_EQ(error->backupMethod(), param.backup);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, VaultrixRESTChallengeTest,
    ::testing::Values(
        ChallengeCase{"2fa_duo_1_abc", "2,3", Case::TwoFASetupRequired,
                      SingleUiEvent::METHODS_FOR_2FA_DUO,
                      SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED},
        ChallengeCase{"2fa_duo_abc", "2,3", Case::TwoFARequired, SingleUiEvent::METHODS_FOR_2FA_DUO,
                      SingleUiEvent::METHODS_FOR_2FA_SMS},
        ChallengeCase{"2fa_duo_abc", "2", Case::TwoFARequired, SingleUiEvent::METHODS_FOR_2FA_DUO,
                      SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED},
        ChallengeCase{"2fa_sms_x", "3, 3, 1", Case::TwoFARequired,
                      SingleUiEvent::METHODS_FOR_2FA_SMS, SingleUiEvent::METHODS_FOR_2FA_TOTP},
        ChallengeCase{"2fa_ga_x", "", Case::TwoFARequired, SingleUiEvent::METHODS_FOR_2FA_TOTP,
                      SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED},
        ChallengeCase{"mail_x", "1", Case::TwoFARequired, SingleUiEvent::METHODS_FOR_2FA_EMAIL,
                      SingleUiEvent::METHODS_FOR_2FA_TOTP}),
    [](const ::testing::TestParamInfo<ChallengeCase>& info) {
      const auto& configured = info.param.configured;
      return test::testCaseName("token " + info.param.token + " configured " +
                                (configured.empty() ? "none" : configured));
    });

struct FailureCase {
  const char* label;
  int status;
  std::string body;
  Case errorCase;
  std::string text;
};

class VaultrixRESTLoginFailureTest : public VaultrixRESTLoginTest,
                                     public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VaultrixRESTLoginFailureTest, MapsTheStatus) {
  const auto& param = GetParam();
  server.reply("/core/loginguest", FakeReply::xml(param.body, param.status));
  FakeServerClient client(server);
  const auto error = loginError(client);
  ASSERT_TRUE(error) << param.label;
  EXPECT_EQ(error->errorCase(), param.errorCase) << param.label;
  EXPECT_EQ(error->desc(), param.text) << param.label;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, VaultrixRESTLoginFailureTest,
    ::testing::Values(
        FailureCase{"status 404", 404, "", Case::ServerIsNotVaultrix, ""},
        FailureCase{"status 401", 401, "", Case::SessionError, ""},
        FailureCase{"wrong password code", 400, commandReply("0", "Failed CLVX-00161 login"),
                    Case::InvalidUserNameOrPassword, "BAD_REQUEST: Failed CLVX-00161 login"},
        FailureCase{"cannot login code", 400, commandReply("0", "CLVX-00035"),
                    Case::InvalidUserNameOrPassword, "BAD_REQUEST: CLVX-00035"},
        FailureCase{"wrong password text", 400,
                    commandReply("0", "invalid username or password. password is case sensitive."),
                    Case::InvalidUserNameOrPassword,
                    "BAD_REQUEST: invalid username or password. password is case sensitive."},
        FailureCase{"challenge failure", 400, commandReply("0", "2FA Challenge Failure"),
                    Case::TwoFAChallengeFailure, ""},
        FailureCase{
            "blocked", 400,
            commandReply("0", "The login id of this device has been blocked by Administrator."),
            Case::UserBlockedByAdmin, ""},
        FailureCase{"other 400", 400, commandReply("0", "CLVX-01401 nope"), Case::GenericLoginError,
                    "CLVX-01401"},
        FailureCase{"bare 400", 400, "", Case::GenericLoginError, ""},
        FailureCase{"status 503", 503, "", Case::RetryableError, "503 SERVICE_UNAVAILABLE"}),
    test::LabelOfCase());

TEST_F(VaultrixRESTLoginTest, GenericLoginErrorCarriesTheMessageOrBadRequest) {
  server.replySequence("/core/loginguest",
                       {FakeReply::xml(commandReply("0", "odd"), 400), FakeReply::xml("", 400)});
  FakeServerClient client(server);
  EXPECT_EQ(loginError(client)->msg(), "odd");
  EXPECT_EQ(loginError(client)->msg(), "BAD_REQUEST");
}

TEST_F(VaultrixRESTLoginTest, ARefusedConnectionIsANetworkIssue) {
  FakeServerClient client(server);
  ServerInfo nowhere = FakeServerClient::accountOn(server, Setting::UsernamePassword);
  nowhere.url = "https://127.0.0.1:1";
  client.client = std::make_shared<VaultrixREST>(nowhere, false, ProxyInfo(), 3);
  const auto error = loginError(client);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::NetworkIssue);
}

TEST_F(VaultrixRESTLoginTest, TwoFactorStepSendsTokenAndCode) {
  server.reply("/core/2falogin", commandReply("1"));
  FakeServerClient client(server);
  EXPECT_EQ(twoFactorError(client), std::nullopt);
  const auto request = server.requestsTo("/core/2falogin").at(0);
  EXPECT_EQ(request.formValue("token"), "2fa_sms_token");
  EXPECT_EQ(request.formValue("code"), "123456");
  EXPECT_TRUE(client->cookieStorage->allGood);
  EXPECT_TRUE(client.reportedKinds().empty());
}

TEST_F(VaultrixRESTLoginTest, TwoFactorFailures) {
  const std::vector<std::tuple<FakeReply, Case, std::string>> cases = {
      {FakeReply::xml(commandReply("0"), 400), Case::TwoFAInvalidCode, "Invalid or expired"},
      {FakeReply::xml(commandReply("0", "expired"), 400), Case::TwoFAInvalidCode, "expired"},
      {FakeReply::xml(commandReply("1"), 400), Case::RetryableError, "400 BAD_REQUEST"},
      {FakeReply::xml("", 401), Case::SessionError, ""},
      {FakeReply::xml(commandReply("5", "no"), 200), Case::NonRetryableError, "no - result 5"},
      {FakeReply::xml("<x/>", 200), Case::NonRetryableError, "Result element not found"},
  };
  for (const auto& [reply, errorCase, text] : cases) {
    server.reply("/core/2falogin", reply);
    FakeServerClient client(server);
    const auto error = twoFactorError(client);
    ASSERT_TRUE(error) << reply.body;
    EXPECT_EQ(error->errorCase(), errorCase) << reply.body;
    EXPECT_EQ(error->desc(), text) << reply.body;
  }
}

TEST_F(VaultrixRESTLoginTest, TwoFactorsRequiredThenAnotherMethodThenCompleted) {
  server.reply("/core/loginguest",
               commandReply("3", "2fa_ga_first", "<mfa_configured>1,3</mfa_configured>"));
  server.reply("/core/send2faotp", commandReply("1", "2fa_sms_second"));
  server.reply("/core/2falogin", commandReply("1"));
  FakeServerClient client(server);
  const auto challenge = loginError(client);
  ASSERT_TRUE(challenge);
  ASSERT_EQ(challenge->errorCase(), Case::TwoFARequired);
  EXPECT_EQ(challenge->backupMethod(), SingleUiEvent::METHODS_FOR_2FA_SMS);

  const std::string firstToken = challenge->token();
  const auto secondToken = client.run<std::string>([firstToken](VaultrixREST& rest) {
    return rest.select2FAMethod(firstToken, SingleUiEvent::METHODS_FOR_2FA_SMS);
  });
  EXPECT_EQ(secondToken, "2fa_sms_second");
  client.run<bool>([secondToken](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
    co_await rest.login2FAInternal(secondToken, "654321");
    co_return true;
  });
  EXPECT_TRUE(client->cookieStorage->allGood);
  EXPECT_EQ(server.requestsTo("/core/send2faotp").at(0).formValue("token"), "2fa_ga_first");
  EXPECT_EQ(server.requestsTo("/core/2falogin").at(0).formValue("token"), "2fa_sms_second");
  EXPECT_EQ(client->loginCounter, 2u);
}

TEST(VaultrixRESTMfaTest, ParsesConfiguredMethodsInOrder) {
  using M = SingleUiEvent;
  const std::vector<std::pair<std::string, std::vector<M::MethodsFor2FA>>> cases = {
      {"1,3,x, ,9", {M::METHODS_FOR_2FA_TOTP, M::METHODS_FOR_2FA_SMS}},
      {"0,1,2,3",
       {M::METHODS_FOR_2FA_EMAIL, M::METHODS_FOR_2FA_TOTP, M::METHODS_FOR_2FA_DUO,
        M::METHODS_FOR_2FA_SMS}},
      {"3,3,,1", {M::METHODS_FOR_2FA_SMS, M::METHODS_FOR_2FA_SMS, M::METHODS_FOR_2FA_TOTP}},
      {" +2 ,-1", {M::METHODS_FOR_2FA_DUO}},
      {"", {}},
  };
  for (const auto& [text, methods] : cases) {
    EXPECT_EQ(VaultrixREST::parseMfaConfigured(text), methods) << text;
  }
}

TEST_F(VaultrixRESTLoginTest, SingleSignOnReauthenticationSendsNothing) {
  FakeServerClient client(server, 3, Setting::SingleSignOn);
  client->cookieStorage->setCookieGeneration(7);
  const auto generation =
      client.run<std::int64_t>([](VaultrixREST& rest) { return rest.reauthenticate(7); });
  EXPECT_EQ(generation, 7);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(client.reportedKinds(), (std::vector{Setting::SessionError, Setting::NoError}));
}

TEST_F(VaultrixRESTLoginTest, LoginCookiesAreTakenOnlyIntoAnEmptyJar) {
  FakeServerClient client(server);
  HttpResponse reply;
  reply.headers = {{"Set-Cookie", "tonidoid=abc; Path=/"}};
  client->storeCookies(&reply);
  ASSERT_EQ(client->cookieStorage->cookieCount(), 1u);
  HttpResponse second;
  second.headers = {{"Set-Cookie", "other=def; Path=/"}};
  client->storeCookies(&second);
  const auto cookies = client->cookieStorage->cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name(), "tonidoid");
  client->storeCookies(nullptr);
}

}  // namespace
}  // namespace vx
