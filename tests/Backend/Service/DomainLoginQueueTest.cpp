#include <gtest/gtest.h>

#include <algorithm>

#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;
using Account = FakeVaultrixAccount;

class DomainLoginQueueTest : public testing::LoginRoadFixture {
 protected:
  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
};

const LoginOutcome kThrottled{std::nullopt, LOGIN_INVALID_USERNAME_PASSWORD,
                              "Sleeping/waiting for password before next login try", false};

TEST_F(DomainLoginQueueTest, ARefusedPasswordIsNotSentAgainUntilSavedAgainOrItsTimeIsUp) {
  account.loginReply(FakeReply::xml(
      commandReply("0", "Invalid Username or Password. Password is Case Sensitive."), 400));
  const auto domain = accountDomain(account);
  auto reauthenticate = [&] {
    return login(domain, std::nullopt, false);
  };

  EXPECT_EQ(reauthenticate().status, LOGIN_INVALID_USERNAME_PASSWORD);
  EXPECT_EQ(reauthenticate(), kThrottled);
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(start(domain).status, LOGIN_INVALID_USERNAME_PASSWORD) << "Start is not throttled";
  EXPECT_EQ(server.requestCount(Account::loginPath), 2u);

  save(domain, Setting::PASSWORD, "pw-1");  // the same text counts as a new password
  EXPECT_EQ(reauthenticate().status, LOGIN_INVALID_USERNAME_PASSWORD);
  EXPECT_EQ(server.requestCount(Account::loginPath), 3u);
  EXPECT_EQ(reauthenticate(), kThrottled);

  advanceClock(std::chrono::seconds(179));
  EXPECT_EQ(reauthenticate(), kThrottled);
  advanceClock(std::chrono::seconds(1));
  EXPECT_EQ(reauthenticate().status, LOGIN_INVALID_USERNAME_PASSWORD);
  EXPECT_EQ(server.requestCount(Account::loginPath), 4u);
}

TEST_F(DomainLoginQueueTest, ALowerGenerationLearnsThatTheSessionWasRefreshed) {
  const auto jar = Account::cookiesValue(5, "s0");
  const auto domain = accountDomain(account, Setting::UsernamePassword, {{Setting::COOKIES, jar}});

  EXPECT_EQ(
      login(domain, 4, false),
      (LoginOutcome{jar, StartResults::OK, "loginDomain: Session was already refreshed", true}));
  EXPECT_TRUE(server.requests().empty());

  EXPECT_EQ(login(domain, 5, false).status, StartResults::OK);
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(server.requestCount(Account::listingPath), 0u) << "a re-authentication checks nothing";
  EXPECT_EQ(storedGeneration(domain), 6);
}

TEST_F(DomainLoginQueueTest, TwoReauthenticationsOfOneGenerationMakeOneLogin) {
  const auto domain = accountDomain(account, Setting::UsernamePassword,
                                    {{Setting::COOKIES, Account::cookiesValue(7, "expired")}});
  server.failNext(Account::loginPath, Fault::slow(std::chrono::milliseconds(150)));
  auto first = startLogin(domain, 7, false);
  auto second = startLogin(domain, 7, false);

  std::vector<std::string> messages{finish(first).message, finish(second).message};
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, (std::vector<std::string>{"Login successful.",
                                                "loginDomain: Session was already refreshed"}));
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(server.peakConcurrency(Account::loginPath), 1);
  EXPECT_EQ(storedGeneration(domain), 8);
}

TEST_F(DomainLoginQueueTest, LoginsOfTwoDomainsRunSideBySide) {
  FakeVaultrixServer otherServer;
  FakeVaultrixAccount otherAccount(otherServer);
  const auto one = accountDomain(account);
  const auto other = accountDomain(otherAccount);
  // Each login is held in its server until both are there.
  server.failNext(Account::loginPath, Fault::hang());
  otherServer.failNext(Account::loginPath, Fault::hang());
  auto first = startLogin(one, std::nullopt, true);
  auto second = startLogin(other, std::nullopt, true);

  EXPECT_TRUE(server.waitForInFlight(Account::loginPath, 1));
  EXPECT_TRUE(otherServer.waitForInFlight(Account::loginPath, 1));
  server.releaseHangs();
  otherServer.releaseHangs();
  EXPECT_EQ(finish(first).status, StartResults::OK);
  EXPECT_EQ(finish(second).status, StartResults::OK);
}

TEST_F(DomainLoginQueueTest, ATwoFactorDialogOfOneDomainHoldsUpNoOther) {
  account.loginReply(FakeReply::xml(commandReply("3", "2fa_sms_token")));
  FakeVaultrixServer otherServer;
  FakeVaultrixAccount otherAccount(otherServer);
  const auto waiting = accountDomain(account);
  const auto other = accountDomain(otherAccount);
  auto dialog = startLogin(waiting, std::nullopt, true);
  awaitEvent(waiting, SingleUiEvent::SHOW_2FA_WINDOW);

  EXPECT_EQ(start(other).status, StartResults::OK);

  save(waiting, Setting::CODE_2FA, "123456");
  EXPECT_EQ(finish(dialog).status, StartResults::OK);
}

}  // namespace
}  // namespace vx
