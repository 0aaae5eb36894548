#include <gtest/gtest.h>

#include "Backend/Service/Pending2FAStore.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using Account = FakeVaultrixAccount;

class DomainLoginTest : public testing::LoginRoadFixture {
 protected:
  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
};

struct SessionCheckCase {
  const char* name;
  Setting::LoginType loginType;
  const char* checkPath;
  const char* otherPath;
};

class DomainLoginSessionCheckTest : public DomainLoginTest,
                                    public ::testing::WithParamInterface<SessionCheckCase> {};

TEST_P(DomainLoginSessionCheckTest, StartWithAValidJarKeepsItWithoutALogin) {
  const auto jar = Account::cookiesValue(5, "s0");
  const auto domain = accountDomain(account, GetParam().loginType, {{Setting::COOKIES, jar}});

  EXPECT_EQ(start(domain), (LoginOutcome{jar, StartResults::OK, "Login successful.", true}));
  EXPECT_EQ(server.requestCount(GetParam().checkPath), 1u);
  EXPECT_EQ(server.requestCount(GetParam().otherPath), 0u);
  EXPECT_EQ(server.requestCount(Account::statusPath), 1u);
  EXPECT_EQ(server.requestCount(Account::loginPath), 0u);
  EXPECT_EQ(settingOf(domain, Setting::COOKIES), jar);
}

INSTANTIATE_TEST_SUITE_P(
    LoginTypes, DomainLoginSessionCheckTest,
    ::testing::Values(SessionCheckCase{"Password", Setting::UsernamePassword, Account::listingPath,
                                       Account::registrationPath},
                      SessionCheckCase{"SingleSignOn", Setting::SingleSignOn,
                                       Account::registrationPath, Account::listingPath}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomainLoginTest, StartWithAnExpiredJarLogsInOnceAndStoresTheNextGeneration) {
  const auto domain = accountDomain(account, Setting::UsernamePassword,
                                    {{Setting::COOKIES, Account::cookiesValue(5, "expired")}});
  // Registered after the password was saved, so only the login signals the errors.
  registry_->addDomain({domain.name(), ""});

  const auto outcome = start(domain);

  ASSERT_EQ(outcome.status, StartResults::OK) << outcome.message;
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(storedGeneration(domain), 6);
  EXPECT_EQ(storedSession(domain), "s1");
  EXPECT_EQ(outcome.cookies, settingOf(domain, Setting::COOKIES));
  EXPECT_EQ(log_.count("Session error for existing cookies. Continuing with login..."), 1u);
  EXPECT_EQ(registry_->resolvedErrors(domain.name()), (std::vector<int>{-1000, -1004}));
  // The status went out with the new session.
  EXPECT_EQ(Account::sessionOf(server.requestsTo(Account::statusPath).back()), "s1");
}

TEST_F(DomainLoginTest, DeviceCodeIsAskedForWithTheApprovalTypeAndSent) {
  server.reply(Account::deviceAccessPath, commandReply("2"));
  const auto domain = accountDomain(account, Setting::DeviceAuthentication);
  auto pending = startLogin(domain, std::nullopt, true);

  const auto asked = awaitEvent(domain, SingleUiEvent::DEVAUTHCODE_REQUIRED);
  EXPECT_EQ(asked.devauthrequiredtype(), SingleUiEvent::DEV_AUTH_REQUIRED_TYPE_ADMIN_APPROVAL);
  save(domain, Setting::DEVAUTHCODE, "code-42");

  EXPECT_EQ(finish(pending).status, StartResults::OK);
  EXPECT_EQ(server.requestCount(Account::deviceAccessPath), 1u);
  const auto logins = server.requestsTo(Account::loginPath);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].formValue("dsc"), "code-42");
  EXPECT_EQ(settingOf(domain, Setting::DEVAUTHCODE), "code-42") << "the answer stays stored";
}

TEST_F(DomainLoginTest, AStoredDeviceCodeEvenEmptyNeedsNoAccessRequest) {
  for (const std::string code : {"", "code-7"}) {
    const auto domain =
        accountDomain(account, Setting::DeviceAuthentication, {{Setting::DEVAUTHCODE, code}});
    EXPECT_EQ(start(domain).status, StartResults::OK) << code;
    EXPECT_EQ(server.requestsTo(Account::loginPath).back().formValue("dsc"), code);
  }
  EXPECT_EQ(server.requestCount(Account::deviceAccessPath), 0u);
}

TEST_F(DomainLoginTest, SingleSignOnAtStartNeedsAValidJar) {
  const auto withoutJar = accountDomain(account, Setting::SingleSignOn);
  EXPECT_EQ(start(withoutJar),
            (LoginOutcome{std::nullopt, NO_SESSION_SPECIFIED,
                          "SingleSignOn specified but no cookies present.", true}));
  EXPECT_TRUE(server.requests().empty());

  const auto expired = accountDomain(account, Setting::SingleSignOn,
                                     {{Setting::COOKIES, Account::cookiesValue(2, "expired")}});
  EXPECT_EQ(start(expired),
            (LoginOutcome{std::nullopt, SESSION_INVALID, "SingleSignOn session error.", true}));
  EXPECT_EQ(server.requestCount(Account::loginPath), 0u);
}

TEST_F(DomainLoginTest, SingleSignOnReauthenticationWaitsForTheNewJarThenRegistersAndLogsIn) {
  const auto domain = accountDomain(account, Setting::SingleSignOn,
                                    {{Setting::COOKIES, Account::cookiesValue(3, "expired")}});
  auto pending = startLogin(domain, 3, false);

  awaitEvent(domain, SingleUiEvent::SSO_RELOGIN_REQUIRED);
  EXPECT_EQ(server.requestCount(Account::registrationPath), 0u);
  // What SetCookiesFromHTTPHeaders stores after the browser renewed the session.
  save(domain, Setting::COOKIES, Account::cookiesValue(4, "s0"));

  const auto outcome = finish(pending);
  EXPECT_EQ(outcome.status, StartResults::OK) << outcome.message;
  const auto registrations = server.requestsTo(Account::registrationPath);
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(Account::sessionOf(registrations[0]), "s0");
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(storedGeneration(domain), 4);
  EXPECT_EQ(storedSession(domain), "s1");
}

TEST_F(DomainLoginTest, FirstTwoFactorSetUpEndsOnlyWithOneAndStoresTheSessionWithoutASecondLogin) {
  account.loginReply(FakeReply::xml(commandReply("3", "2fa_email_1_setup")));
  const auto domain = accountDomain(account, Setting::UsernamePassword,
                                    {{Setting::COOKIES, Account::cookiesValue(2, "s0")}});
  auto pending = startLogin(domain, 2, false);

  const auto asked = awaitEvent(domain, SingleUiEvent::ASK_FOR_LOGIN_THROUGH_BROWSER);
  EXPECT_EQ(asked.token2fa(), "2fa_email_1_setup");
  EXPECT_EQ(asked.method2fa(), SingleUiEvent::METHODS_FOR_2FA_EMAIL);
  for (const std::string notDone : {"true", "0"}) {
    save(domain, Setting::FIRST_TIME_2FA_DONE, notDone);
    EXPECT_NE(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::ready)
        << notDone;
  }
  save(domain, Setting::FIRST_TIME_2FA_DONE, "1");

  EXPECT_EQ(finish(pending).status, StartResults::OK);
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(server.requestCount(Account::twoFactorPath), 0u);
  EXPECT_EQ(storedGeneration(domain), 3);
  EXPECT_EQ(storedSession(domain), "s0");
}

TEST_F(DomainLoginTest, TwoFactorCodeIsAskedForAndSentWithTheLatestToken) {
  account.loginReply(
      FakeReply::xml(commandReply("3", "2fa_sms_first", "<mfa_configured>1,3</mfa_configured>")));
  const auto domain =
      accountDomain(account, Setting::UsernamePassword, {{Setting::CODE_2FA, "stale-code"}});
  auto pending = startLogin(domain, std::nullopt, true);

  const auto asked = awaitEvent(domain, SingleUiEvent::SHOW_2FA_WINDOW);
  EXPECT_EQ(asked.method2fa(), SingleUiEvent::METHODS_FOR_2FA_SMS);
  EXPECT_EQ(asked.backupmethod2fa(), SingleUiEvent::METHODS_FOR_2FA_TOTP);
  EXPECT_EQ(asked.token2fa(), "2fa_sms_first");
  EXPECT_EQ(Pending2FAStore::shared().token(domain.id()), "2fa_sms_first");
  // The user picked another method: Select2FAMethod replaced the challenge.
  Pending2FAStore::shared().setToken("2fa_ga_second", domain.id());
  save(domain, Setting::CODE_2FA, "123456");

  EXPECT_EQ(finish(pending).status, StartResults::OK);
  const auto secondSteps = server.requestsTo(Account::twoFactorPath);
  ASSERT_EQ(secondSteps.size(), 1u);
  EXPECT_EQ(secondSteps[0].formValue("token"), "2fa_ga_second");
  EXPECT_EQ(secondSteps[0].formValue("code"), "123456");
  EXPECT_EQ(storedSession(domain), "s1");
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Pending2FAStore::shared().token(domain.id()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(Pending2FAStore::shared().token(domain.id()), std::nullopt);
}

}  // namespace
}  // namespace vx
