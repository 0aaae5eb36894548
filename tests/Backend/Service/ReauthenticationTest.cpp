/*
 * Drives a connector whose stored cookies carry an expired session against a fake server and
 * checks how the session is renewed. Password domains log in again, and connectors that fail
 * together share that login. Single sign-on domains take a newer cookie jar from the settings, or
 * raise an event and poll until one is saved there. Each test starts a root listing, then judges
 * its outcome, the sessions the server saw and the events raised.
 */
#include <gtest/gtest.h>

#include "Common/Server/Errors/CustomError.h"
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

// A call of a connector that meets an expired session renews it through the
// service and is repeated with the new cookies.
class ReauthenticationTest : public testing::LoginRoadFixture {
 protected:
  std::shared_ptr<VaultrixREST> connectorOf(const Domain& domain) {
    return run(Service::getConnector(domain, settingsOf(domain), false, 3, false));
  }
  static std::future<FileListing> listRoot(std::shared_ptr<VaultrixREST> connector) {
    // The path is a local of the coroutine, so it stays alive until the listing has been awaited.
    auto call = [connector]() -> boost::asio::awaitable<FileListing> {
      const std::string root;
      auto listing = connector->listFilesForPath(root, FileSort::name, true, false);
      co_return co_await std::move(listing);
    };
    // Handing over the callable instead of its awaitable makes `co_spawn` keep the lambda, and
    // with it the captured connector, until the coroutine ends. Callers may therefore pass a
    // temporary connector and keep only the future.
    return boost::asio::co_spawn(platform::poolExecutor(), std::move(call),
                                 boost::asio::use_future);
  }
  // What the call failed with, or "ok".
  static std::string outcomeOf(std::future<FileListing> pending) {
    try {
      finish(pending);
      return "ok";
    } catch (const std::exception& error) {
      return error.what();
    }
  }
  // Holds one element for each listing request, repeats included. {"expired", "s1"} thus means a
  // first call with the old cookies and one repeat with the new ones.
  std::vector<std::string> listingSessions() const {
    std::vector<std::string> sessions;
    for (const auto& request : server.requestsTo(Account::listingPath)) {
      sessions.push_back(Account::sessionOf(request));
    }
    return sessions;
  }

  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
};

TEST_F(ReauthenticationTest, APasswordDomainLogsInAgainAndRepeatsTheCall) {
  const auto domain = accountDomain(account, Setting::UsernamePassword,
                                    {{Setting::COOKIES, Account::cookiesValue(5, "expired")}});
  const auto connector = connectorOf(domain);

  EXPECT_EQ(outcomeOf(listRoot(connector)), "ok");
  EXPECT_EQ(listingSessions(), (std::vector<std::string>{"expired", "s1"}));
  // The jar started at generation 5, and the login's new cookies count as the next one.
  EXPECT_EQ(connector->cookieStorage->cookieGeneration(), 6);
  const auto done = eventsOf(domain, SingleUiEvent::LOGIN_DONE);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].loginresult(), StartResults::OK);
  EXPECT_EQ(done[0].loginfailuremsg(), "Login successful.");
}

TEST_F(ReauthenticationTest, TwoFailingConnectorsShareOneLogin) {
  const auto domain = accountDomain(account, Setting::UsernamePassword,
                                    {{Setting::COOKIES, Account::cookiesValue(5, "expired")}});
  // Holding the login reply back for 100 ms lets the second connector meet its own expired session
  // while the first login is still under way.
  server.failNext(Account::loginPath, Fault::slow(std::chrono::milliseconds(100)));
  auto first = listRoot(connectorOf(domain));
  auto second = listRoot(connectorOf(domain));

  EXPECT_EQ(outcomeOf(std::move(first)), "ok");
  EXPECT_EQ(outcomeOf(std::move(second)), "ok");
  // Two separate connectors needed new cookies, yet the login path was asked once; the second took
  // the result of the first.
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(listingSessions().back(), "s1");
}

TEST_F(ReauthenticationTest, ALoginThatIsNotOkFailsTheCallAfterItsEvent) {
  // The refusal's text ends up as a specific result in the event, while the caller of the listing
  // gets only the general message.
  account.loginReply(FakeReply::xml(
      commandReply("0", "Invalid Username or Password. Password is Case Sensitive."), 400));
  const auto domain = accountDomain(account, Setting::UsernamePassword,
                                    {{Setting::COOKIES, Account::cookiesValue(5, "expired")}});

  EXPECT_EQ(outcomeOf(listRoot(connectorOf(domain))), "Reauthentication failed");
  const auto done = eventsOf(domain, SingleUiEvent::LOGIN_DONE);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].loginresult(), LOGIN_INVALID_USERNAME_PASSWORD);
  // The one request is the call that met the expired session; without a renewed session there is
  // no repeat.
  EXPECT_EQ(server.requestCount(Account::listingPath), 1u);
}

TEST_F(ReauthenticationTest, SingleSignOnReusesANewerStoredJarWithoutAnEvent) {
  const auto domain = accountDomain(account, Setting::SingleSignOn,
                                    {{Setting::COOKIES, Account::cookiesValue(3, "expired")}});
  const auto connector = connectorOf(domain);
  // Saved after the connector was made, so the connector still holds generation 3 and has to find
  // generation 4 by itself once its call fails.
  save(domain, Setting::COOKIES, Account::cookiesValue(4, "s0"));

  EXPECT_EQ(outcomeOf(listRoot(connector)), "ok");
  EXPECT_EQ(listingSessions(), (std::vector<std::string>{"expired", "s0"}));
  EXPECT_EQ(connector->cookieStorage->cookieGeneration(), 4);
  EXPECT_TRUE(eventsOf(domain, SingleUiEvent::SSO_RELOGIN_REQUIRED).empty());
  EXPECT_EQ(server.requestCount(Account::loginPath), 0u);
}

TEST_F(ReauthenticationTest, SingleSignOnAsksForARenewalAndPollsForTheJar) {
  const auto domain = accountDomain(account, Setting::SingleSignOn,
                                    {{Setting::COOKIES, Account::cookiesValue(3, "expired")}});
  auto pending = listRoot(connectorOf(domain));
  // Waiting for the event first ensures that the connector has already looked at the settings and
  // found nothing newer than its own jar.
  awaitEvent(domain, SingleUiEvent::SSO_RELOGIN_REQUIRED);
  // Generation 3 is the one that has just failed, so this jar must not end the poll, even though
  // its session differs. Only the jar of generation 4 below does.
  save(domain, Setting::COOKIES, Account::cookiesValue(3, "same-generation"));
  EXPECT_NE(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::ready);
  save(domain, Setting::COOKIES, Account::cookiesValue(4, "s0"));

  EXPECT_EQ(outcomeOf(std::move(pending)), "ok");
  EXPECT_EQ(listingSessions().back(), "s0");
}

TEST_F(ReauthenticationTest, SingleSignOnPollEndsWithoutANewerJar) {
  const auto domain = accountDomain(account, Setting::SingleSignOn,
                                    {{Setting::COOKIES, Account::cookiesValue(3, "expired")}});
  // With no time to wait, the poll gives up with the timeout text.
  loginTimings().ssoCookieWaitSeconds = 0;
  EXPECT_EQ(outcomeOf(listRoot(connectorOf(domain))), "Waiting for SSO cookies timeout");

  // A long limit keeps the timeout out of the second half, so the failure seen there comes from
  // the jar itself.
  loginTimings().ssoCookieWaitSeconds = 120;
  auto pending = listRoot(connectorOf(domain));
  // The first half already raised one such event for this domain, so the second one has to be
  // awaited.
  awaitEvent(domain, SingleUiEvent::SSO_RELOGIN_REQUIRED, 2);
  // A jar that cannot be parsed ends the poll with an error of its own instead of being passed
  // over until the timeout.
  save(domain, Setting::COOKIES, "unreadable");
  const std::string failure = outcomeOf(std::move(pending));
  EXPECT_NE(failure, "ok");
  EXPECT_NE(failure, "Waiting for SSO cookies timeout");
}

}  // namespace
}  // namespace vx
