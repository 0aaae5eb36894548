/*
 * Checks the session calls of VaultrixREST against a fake server: locking a session, reading the
 * authentication information, choosing another second-factor method and reporting an upgrade. The
 * fixture owns the server, and a test scripts the replies before a client runs a coroutine on its
 * REST object. The helpers lock, select and report wrap one call each. The tests then look at the
 * returned value or the error, and at the form fields and request counts that the server recorded.
 */
#include <gtest/gtest.h>

#include "Common/Server/VaultrixREST.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::commandReply;
using testing::FakeReply;
using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::Fault;
using testing::serverErrorOf;
using Case = ServerError::Case;

class VaultrixRESTSessionTest : public ::testing::Test {
 protected:
  // Yields nullopt when no ServerError is thrown. The co_return of true only gives run a value,
  // since the lock call has no result that is used.
  std::optional<ServerError> lock(FakeServerClient& client) {
    return serverErrorOf([&] {
      client.run<bool>([](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
        co_await rest.lockSessionInternal();
        co_return true;
      });
    });
  }
  std::string select(FakeServerClient& client, SingleUiEvent::MethodsFor2FA method) {
    return client.run<std::string>(
        [method](VaultrixREST& rest) { return rest.select2FAMethod("old-token", method); });
  }
  // The presence of a message decides the success flag: nullopt reports a successful upgrade, a
  // text reports a failed one.
  void report(FakeServerClient& client, std::optional<std::string> message) {
    client.run<bool>([message](VaultrixREST& rest) -> boost::asio::awaitable<bool> {
      co_await rest.rmcUpgradeCheck(rest.serverI, message == std::nullopt, "2026-12-21 10:00:00",
                                    message);
      co_return true;
    });
  }
  FakeVaultrixServer server;
};

TEST_F(VaultrixRESTSessionTest, TheSessionIsLocked) {
  server.reply("/core/locksession", commandReply("1"));
  FakeServerClient client(server);
  EXPECT_EQ(lock(client), std::nullopt);
  const auto request = server.requestsTo("/core/locksession").at(0);
  EXPECT_EQ(request.form,
            (std::vector<std::pair<std::string, std::string>>{{"remote_client_id", "rmc-1"}}));
}

TEST_F(VaultrixRESTSessionTest, LockRefusalsAndFailures) {
  // A reply with result 0 and one that is no XML end in the same text, while a failing status has
  // its own. The 500 is non-retryable here too, although a plain requestXml call classes that
  // status as retryable.
  const std::vector<std::pair<FakeReply, std::string>> rows = {
      {FakeReply::xml(commandReply("0")), "Locking session on server failed."},
      {FakeReply::xml("garbage"), "Locking session on server failed."},
      {FakeReply::xml("", 500), "Logout - session not locked."},
  };
  for (const auto& [reply, text] : rows) {
    server.reply("/core/locksession", reply);
    FakeServerClient client(server);
    const auto error = lock(client);
    ASSERT_TRUE(error) << reply.body;
    EXPECT_EQ(error->errorCase(), Case::NonRetryableError);
    EXPECT_EQ(error->desc(), text);
  }
}

TEST_F(VaultrixRESTSessionTest, AuthenticationInformationIsRead) {
  server.reply("/core/getauthenticationinfo",
               "<authenticationinfo><info><ssodirectonly>1</ssodirectonly><authtype>2</authtype>"
               "</info></authenticationinfo>");
  FakeServerClient client(server);
  const auto info = client.run<AuthInfo>([](VaultrixREST& rest) { return rest.getAuthInfo(); });
  EXPECT_TRUE(info.ssodirectonly);
  EXPECT_EQ(info.authtype, "2");
}

TEST_F(VaultrixRESTSessionTest, AuthenticationInformationFailuresAreNotRetried) {
  const std::vector<std::tuple<FakeReply, Case, std::string>> rows = {
      {FakeReply::xml("", 503), Case::RetryableError, "503 SERVICE_UNAVAILABLE"},
      {FakeReply::xml("<authenticationinfo/>"), Case::OtherError,
       "Failed getting authentication info. Invalid XML: <authenticationinfo/>"},
  };
  for (const auto& [reply, errorCase, text] : rows) {
    server.reply("/core/getauthenticationinfo", reply);
    FakeServerClient client(server);
    const auto error = serverErrorOf(
        [&] { client.run<AuthInfo>([](VaultrixREST& rest) { return rest.getAuthInfo(); }); });
    ASSERT_TRUE(error) << reply.body;
    EXPECT_EQ(error->errorCase(), errorCase);
    EXPECT_EQ(error->desc(), text);
  }
  // Two rows, two requests: the 503 is classed as retryable but was not sent a second time.
  EXPECT_EQ(server.requestCount("/core/getauthenticationinfo"), 2u);

  // A 401 that carries a command message surfaces as CustomError and not as a session error.
  server.reply("/core/getauthenticationinfo", FakeReply::xml(commandReply("0", "denied"), 401));
  FakeServerClient client(server);
  EXPECT_THROW(client.run<AuthInfo>([](VaultrixREST& rest) { return rest.getAuthInfo(); }),
               CustomError);
}

TEST_F(VaultrixRESTSessionTest, AnotherSecondFactorMethodIsChosen) {
  // Results 1 and 3 both count as accepted, and the message of the reply is taken as the new
  // challenge token.
  server.replySequence("/core/send2faotp", {FakeReply::xml(commandReply("1", "new-token")),
                                            FakeReply::xml(commandReply("3", "third"))});
  FakeServerClient client(server);
  EXPECT_EQ(select(client, SingleUiEvent::METHODS_FOR_2FA_SMS), "new-token");
  EXPECT_EQ(select(client, SingleUiEvent::METHODS_FOR_2FA_EMAIL), "third");
  const auto requests = server.requestsTo("/core/send2faotp");
  // The form carries a number for the method: 3 for SMS and, in the second request, 0 for e-mail.
  EXPECT_EQ(requests[0].formValue("type"), "3");
  EXPECT_EQ(requests[0].formValue("token"), "old-token");
  EXPECT_EQ(requests[0].formValue("userid"), "alice");
  EXPECT_EQ(requests[1].formValue("type"), "0");
}

TEST_F(VaultrixRESTSessionTest, ChoosingASecondFactorFails) {
  FakeServerClient client(server);
  const auto unspecified =
      serverErrorOf([&] { select(client, SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED); });
  ASSERT_TRUE(unspecified);
  EXPECT_EQ(unspecified->errorCase(), Case::NonRetryableError);
  // The unspecified method is turned down before anything is sent.
  EXPECT_EQ(server.requestCount("/core/send2faotp"), 0u);

  server.replySequence("/core/send2faotp", {FakeReply::xml(commandReply("0", "too many")),
                                            FakeReply::xml(commandReply("1"))});
  const auto refused = serverErrorOf([&] { select(client, SingleUiEvent::METHODS_FOR_2FA_DUO); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->errorCase(), Case::GenericLoginError);
  // The code joins the endpoint name and the result, so result 0 gives send2faotp-0.
  EXPECT_EQ(refused->code(), "send2faotp-0");
  EXPECT_EQ(refused->msg(), "too many");
  // An accepted result without a message is an error too, since there is no token to go on with.
  const auto noToken = serverErrorOf([&] { select(client, SingleUiEvent::METHODS_FOR_2FA_DUO); });
  ASSERT_TRUE(noToken);
  EXPECT_EQ(noToken->desc(), "send2faotp returned no challenge token");
}

TEST_F(VaultrixRESTSessionTest, TheUpgradeResultIsReported) {
  // The body is no XML, so these calls pass on the status alone.
  server.reply("/core/rmcupgradecheck", FakeReply::xml("anything"));
  FakeServerClient client(server);
  report(client, std::nullopt);
  report(client, "installer failed");
  const auto requests = server.requestsTo("/core/rmcupgradecheck");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].formValue("upgrade_ack_status"), "1");
  EXPECT_EQ(requests[0].formValue("last_upgrade_ack_time"), "2026-12-21 10:00:00");
  // Without a message the field is left out, not sent empty.
  EXPECT_EQ(requests[0].formValue("remote_client_status_message"), std::nullopt);
  EXPECT_EQ(requests[1].formValue("upgrade_ack_status"), "0");
  EXPECT_EQ(requests[1].formValue("remote_client_status_message"), "installer failed");
}

TEST_F(VaultrixRESTSessionTest, TheUpgradeReportRetriesOnlyWhatIsRetryable) {
  server.reply("/core/rmcupgradecheck", FakeReply::xml("", 400));
  FakeServerClient client(server, 3);
  EXPECT_TRUE(serverErrorOf([&] { report(client, std::nullopt); }));
  // With three retries a 400 is sent four times. Only two waits are recorded, because the last
  // retry follows at once.
  EXPECT_EQ(server.requestCount("/core/rmcupgradecheck"), 4u);
  EXPECT_EQ(client.delaySeconds(), (std::vector<std::uint64_t>{2, 4}));

  // A second server starts its count at zero, so the single request below belongs to the 401 case
  // alone.
  FakeVaultrixServer other;
  other.reply("/core/rmcupgradecheck", FakeReply::xml(commandReply("0", "no such client"), 401));
  FakeServerClient once(other, 3);
  EXPECT_THROW(report(once, std::nullopt), CustomError);
  EXPECT_EQ(other.requestCount("/core/rmcupgradecheck"), 1u);
}

// The update result is dropped once every server has taken the report; a
// redirect that nobody followed has not taken it.
TEST_F(VaultrixRESTSessionTest, AnUnfollowedRedirectIsNoDeliveredReport) {
  // Neither reply names a location, so there is nothing to follow. Any exception will do;
  // returning normally would count the report as taken.
  for (int status : {302, 304}) {
    server.reply("/core/rmcupgradecheck", FakeReply::xml("", status));
    FakeServerClient client(server);
    EXPECT_ANY_THROW(report(client, std::nullopt)) << status;
  }
}

}  // namespace
}  // namespace vx
