#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/AccountBackendFixture.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/fixtures/FakeServerClient.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"
#include "tests/fixtures/FakeWebSocketEndpoint.h"

namespace vx {
namespace {

using test::setting;
using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::FakeWebSocketEndpoint;
using testing::Fault;
using Account = FakeVaultrixAccount;

// The account's road through the built backend with the server, the proxy or
// the push channel failing at a step: each step ends with its result or its
// retry, the process keeps serving, and what the client stored stays.
class StelvoFaultsEndToEndTest : public test::AccountBackendFixture {
 protected:
  void SetUp() override {
    extraEnvironment_.push_back("CORVEXA_BACKGROUND_WAITS=0.5,0.5,0.05,0.05");
    server_.reply("/core/getrmccommands", FakeReply::xml("<xml></xml>"));
    AccountBackendFixture::SetUp();
  }

  // A new domain with the account's settings, and `extra` after them.
  Domain addAccountDomain(const std::string& serverURL, const std::vector<Setting>& extra = {}) {
    Domain domain;
    EXPECT_TRUE(stub_->AddDomain(context().get(), EmptyParams(), &domain).ok());
    SetSettingsParams settings;
    *settings.mutable_domain() = domain;
    *settings.add_settings() = setting(Setting::PROFILENAME, "user");
    *settings.add_settings() = setting(Setting::SERVERURL, serverURL);
    *settings.add_settings() = setting(Setting::PASSWORD, "pw");
    for (const auto& one : extra) *settings.add_settings() = one;
    EmptyResult empty;
    EXPECT_TRUE(stub_->SetSettings(context().get(), settings, &empty).ok());
    return domain;
  }
  // The domain's event stream, open.
  std::unique_ptr<test::ClientStream<SingleUiEvent>> eventsOf(const Domain& domain) {
    GetEventParams request;
    *request.mutable_domain() = domain;
    return std::make_unique<test::ClientStream<SingleUiEvent>>(
        [&](grpc::ClientContext& c) { return stub_->GetEvent(&c, request); });
  }
  void expectAccountSettingsKept(const Domain& domain, const std::string& serverURL) {
    const auto stored = storedSettings(domain);
    EXPECT_EQ(stored.at(Setting::PROFILENAME), "user");
    EXPECT_EQ(stored.at(Setting::SERVERURL), serverURL);
    EXPECT_EQ(stored.at(Setting::PASSWORD), "pw");
  }
  Domain::DomainState stateOf(const Domain& domain) {
    DomainName request;
    request.set_name(domain.name());
    Domain found;
    EXPECT_TRUE(stub_->GetDomainByName(context().get(), request, &found).ok());
    return found.state();
  }
};

struct LoginFault {
  const char* name;
  Fault fault;
  int count;
};

// The login call fails `count` times in the way the case says: each of as
// many Starts answers SERVER_UNREACHABLE and leaves the domain unmounted
// (the login is not retried within a Start; the next Start is the retry),
// and the Start after them mounts it.
TEST_F(StelvoFaultsEndToEndTest, LoginFaultsAnswerUnreachableUntilTheServerIsWell) {
  const std::vector<LoginFault> cases = {
      {"dropped mid-reply", Fault::truncated(20), 1},
      {"closed without an answer", Fault::drop(), 1},
      {"a burst of 503", Fault::withStatus(503), 3},
      {"a burst of 500", Fault::withStatus(500), 2},
      {"not xml", Fault::notXml(), 1},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const Domain domain = addAccountDomain(server_.baseURL());
    server_.failNext(Account::loginPath, one.fault, one.count);
    for (int attempt = 0; attempt < one.count; ++attempt) {
      const StartResult failed = start(domain);
      EXPECT_EQ(failed.status(), SERVER_UNREACHABLE) << failed.message();
      EXPECT_NE(stateOf(domain), Domain::MOUNTED);
    }
    EXPECT_TRUE(answersVersion());
    expectAccountSettingsKept(domain, server_.baseURL());
    EXPECT_EQ(start(domain).status(), OK);
    EXPECT_EQ(stateOf(domain), Domain::MOUNTED);
  }
}

TEST_F(StelvoFaultsEndToEndTest, UntrustedCertificateAndADownProxyAreUnreachableServers) {
  FakeVaultrixServer untrusted(/*untrusted=*/true);
  const Domain impostor = addAccountDomain(untrusted.baseURL());
  const StartResult refused = start(impostor);
  EXPECT_EQ(refused.status(), SERVER_UNREACHABLE) << refused.message();
  EXPECT_EQ(untrusted.requestCount(Account::loginPath), 0u) << "no request passed the handshake";
  expectAccountSettingsKept(impostor, untrusted.baseURL());

  const Domain proxied =
      addAccountDomain(server_.baseURL(), {setting(Setting::HAS_PROXY_ENABLED, "1"),
                                           setting(Setting::PROXY_SERVER_URL, "127.0.0.1"),
                                           setting(Setting::PROXY_SERVER_PORT, "9")});
  const StartResult viaProxy = start(proxied);
  EXPECT_EQ(viaProxy.status(), SERVER_UNREACHABLE) << viaProxy.message();
  EXPECT_EQ(server_.requestCount(Account::loginPath), 0u);
  EXPECT_NE(stateOf(proxied), Domain::MOUNTED);
  EXPECT_TRUE(answersVersion());
}

// A login the server holds: the client gives up, the process serves the
// other calls meanwhile, and the login ends once the server answers.
TEST_F(StelvoFaultsEndToEndTest, HangingLoginLetsTheClientGoAndTheProcessServe) {
  const Domain domain = addAccountDomain(server_.baseURL());
  server_.failNext(Account::loginPath, Fault::hang());
  StartParams request;
  *request.mutable_domain() = domain;
  StartResult reply;
  const auto status = stub_->Start(context(std::chrono::milliseconds(500)).get(), request, &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  EXPECT_TRUE(answersVersion());
  expectAccountSettingsKept(domain, server_.baseURL());
  server_.releaseHangs();
  EXPECT_TRUE(test::eventually([&] { return stateOf(domain) == Domain::MOUNTED; }))
      << backend_->standardError();
}

TEST_F(StelvoFaultsEndToEndTest, TwoFactorStartAfterADroppedSecondStep) {
  account_.loginReply(FakeReply::xml(testing::commandReply("3", "2fa_email_first")));
  const Domain domain = addAccountDomain(server_.baseURL());
  const auto events = eventsOf(domain);
  server_.failNext(Account::twoFactorPath, Fault::truncated(10));
  auto started = std::async(std::launch::async, [&] { return start(domain); });
  const auto asked = events->next();
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->eventtype(), SingleUiEvent::SHOW_2FA_WINDOW);
  SetSettingsParams code;
  *code.mutable_domain() = domain;
  *code.add_settings() = setting(Setting::CODE_2FA, "123456");
  EmptyResult empty;
  ASSERT_TRUE(stub_->SetSettings(context().get(), code, &empty).ok());
  const StartResult first = started.get();
  EXPECT_NE(first.status(), OK) << "the second step was cut off";
  EXPECT_TRUE(answersVersion());
  expectAccountSettingsKept(domain, server_.baseURL());

  auto again = std::async(std::launch::async, [&] { return start(domain); });
  std::optional<SingleUiEvent> next;
  do {
    next = events->next();
  } while (next && next->eventtype() != SingleUiEvent::SHOW_2FA_WINDOW);
  ASSERT_TRUE(next.has_value());
  ASSERT_TRUE(stub_->SetSettings(context().get(), code, &empty).ok());
  EXPECT_EQ(again.get().status(), OK);
  EXPECT_EQ(server_.requestsTo(Account::twoFactorPath).back().formValue("code"), "123456");
  EXPECT_EQ(stateOf(domain), Domain::MOUNTED);
}

// A login waiting for the user's two-factor code does not hold up an orderly
// stop: once its grace has passed the call ends unanswered, and the process
// exits without waiting minutes for the prompt's own limit.
TEST_F(StelvoFaultsEndToEndTest, OrderlyStopDoesNotWaitForALoginPrompt) {
  account_.loginReply(FakeReply::xml(testing::commandReply("3", "2fa_email_first")));
  const Domain domain = addAccountDomain(server_.baseURL());
  const auto events = eventsOf(domain);
  auto started = std::async(std::launch::async, [&] {
    StartParams request;
    *request.mutable_domain() = domain;
    StartResult reply;
    return stub_->Start(context(std::chrono::seconds(60)).get(), request, &reply);
  });
  const auto asked = events->next();
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->eventtype(), SingleUiEvent::SHOW_2FA_WINDOW);

  backend_->sendSignal(SIGTERM);
  EXPECT_EQ(backend_->waitForExit(), 0) << "the stop waited for the prompt";
  EXPECT_EQ(started.get().error_code(), grpc::StatusCode::UNAVAILABLE);
  launch();
  expectAccountSettingsKept(domain, server_.baseURL());
}

// A pushed event reaches the domain's sync-change stream; after the channel
// drops, the backend connects again and the next event arrives too.
TEST_F(StelvoFaultsEndToEndTest, PushedEventsReachTheSyncChangeStreamAcrossADroppedChannel) {
  FakeWebSocketEndpoint endpoint;
  endpoint.serveRealTimeFor(server_);
  account_.systemStatus("23.261", "4", "Alice", /*realTimeEnabled=*/true);
  const Domain domain = addAccountDomain(server_.baseURL());
  ASSERT_EQ(start(domain).status(), OK);
  ASSERT_TRUE(endpoint.waitForAuthentication(0)) << backend_->standardError();

  GetSyncChangeNotificationsParams request;
  *request.mutable_domain() = domain;
  test::ClientStream<GetSyncChangeNotificationsResult> changes(
      [&](grpc::ClientContext& c) { return stub_->GetSyncChangeNotifications(&c, request); });
  const auto pushAndRead = [&](const std::string& id) {
    const std::string text = R"({"data":{"event":{"event_id":")" + id +
                             R"(","event_timestamp":"21","path":"/docs/a.txt"}}})";
    return test::firstMessageAfterWakeUps(changes, [&] { endpoint.pushText(text); });
  };
  EXPECT_TRUE(pushAndRead("1"));

  endpoint.drop();
  ASSERT_TRUE(endpoint.waitForConnections(2)) << "the backend connects again";
  ASSERT_TRUE(endpoint.waitForAuthentication(1));
  EXPECT_TRUE(pushAndRead("2"));
  EXPECT_TRUE(answersVersion());
}

// The remote-management poller receives a wipe: the domain goes, with its
// event first; a RemoveDomain whose session lock hangs ends after its
// two-second timeout; the restarted process knows neither domain.
TEST_F(StelvoFaultsEndToEndTest, RemoteWipeAndARemovalWithAHangingServer) {
  const Domain wiped =
      addAccountDomain(server_.baseURL(), {setting(Setting::PROFILENAME, "wiped-user")});
  const Domain removed = addAccountDomain(server_.baseURL());
  ASSERT_EQ(start(wiped).status(), OK);
  ASSERT_EQ(start(removed).status(), OK);

  const auto events = eventsOf(wiped);
  // Both domains poll the one server from the one machine; only the wiped
  // one's user gets the wipe.
  server_.on("/core/getrmccommands", [](const testing::RecordedRequest& polled) {
    if (polled.formValue("userid") != "wiped-user") return FakeReply::xml("<xml></xml>");
    return FakeReply::xml(
        "<xml><rmc_command><rid>1</rid><remote_command_id>10001</remote_command_id>"
        "<message>wiped</message></rmc_command></xml>");
  });
  server_.reply("/core/ackrmccommands", testing::commandReply("1"));
  std::optional<SingleUiEvent> event;
  do {
    event = events->next();
  } while (event && event->eventtype() != SingleUiEvent::SHOW_USER_BLOCKED_AND_WIPE);
  ASSERT_TRUE(event.has_value()) << backend_->standardError();
  server_.reply("/core/getrmccommands", FakeReply::xml("<xml></xml>"));
  GetDomainsParams all;
  all.set_withnew(true);
  const auto names = [&] {
    Domains listed;
    EXPECT_TRUE(stub_->GetDomains(context().get(), all, &listed).ok());
    std::vector<std::string> found;
    for (const auto& one : listed.domains()) found.push_back(one.name());
    return found;
  };
  ASSERT_TRUE(
      test::eventually([&] { return names() == std::vector<std::string>{removed.name()}; }));

  server_.failNext("/core/locksession", Fault::hang());
  RemoveDomainParams removal;
  *removal.mutable_domain() = removed;
  EmptyResult empty;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(stub_->RemoveDomain(context().get(), removal, &empty).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  server_.releaseHangs();
  EXPECT_TRUE(names().empty());
  restart();
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace vx
