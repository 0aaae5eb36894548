/*
 * Drives one account through a backend process over gRPC and checks it from several sides: the
 * replies and streams, the requests that the fake server counted, and the stored settings,
 * registry file and log. The steps form one chain, as each needs the state that the earlier ones
 * left. The request counts keep adding up across the restart, so an extra call early on would
 * break later expectations.
 */
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/BundleInfo.h"
#include "Platform/FileProviderDomainManager.h"
#include "stelvo.grpc.pb.h"
#include "tests/Backend/Handlers/AccountBackendFixture.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeVaultrixAccount.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using Account = FakeVaultrixAccount;

using test::setting;

// Values and repeats fall away, so the caller can merge several messages into one set of keys.
std::set<Setting::SettingKey> keysOf(const Settings& settings) {
  std::set<Setting::SettingKey> keys;
  for (const auto& one : settings.settings()) keys.insert(one.key());
  return keys;
}

// An account's whole road through the built backend, against the fake server:
// added, set up, started with its password, followed on the streams, started
// again after a restart, re-authenticated, removed, and the exit.
using StelvoAccountEndToEndTest = test::AccountBackendFixture;

TEST_F(StelvoAccountEndToEndTest, AddStartFollowRestartRemoveAndExit) {
  // An unusual text, so that finding it in the log at the end could not be chance.
  const std::string password = "pw-Quill-8841";
  Domain domain;
  // A gRPC client context serves a single call, so every call here takes a fresh one.
  ASSERT_TRUE(stub_->AddDomain(context().get(), EmptyParams(), &domain).ok());
  const std::string bundleId = platform::bundleInfoValue("APP_BUNDLE_ID").value();
  EXPECT_TRUE(domain.name().starts_with(bundleId + "#")) << domain.name();
  EXPECT_TRUE(domain.name().ends_with("-1")) << "the slot, then the first counter";
  EXPECT_EQ(domain.state(), Domain::NEW);
  EXPECT_EQ(domain.created(), 0.0);

  // The streams are opened before the account is set up, so that they can report the changes that
  // follow.
  auto domainsContext = context();
  auto domains = stub_->GetDomainsStream(domainsContext.get(), GetDomainsParams());
  auto settingsContext = context();
  GetSettingsParams settingsRequest;
  *settingsRequest.mutable_domain() = domain;
  auto settingsStream = stub_->GetSettingsStream(settingsContext.get(), settingsRequest);
  auto eventsContext = context();
  GetEventParams eventRequest;
  *eventRequest.mutable_domain() = domain;
  auto events = stub_->GetEvent(eventsContext.get(), eventRequest);
  Settings firstList;
  // Waiting for this message also proves that the backend is serving the stream before SetSettings
  // writes anything.
  ASSERT_TRUE(settingsStream->Read(&firstList)) << "the full list comes first";

  SetSettingsParams settings;
  *settings.mutable_domain() = domain;
  *settings.add_settings() = setting(Setting::PROFILENAME, "user");
  *settings.add_settings() = setting(Setting::SERVERURL, server_.baseURL());
  *settings.add_settings() = setting(Setting::PASSWORD, password);
  EmptyResult empty;
  ASSERT_TRUE(stub_->SetSettings(context().get(), settings, &empty).ok());

  const StartResult started = start(domain);
  EXPECT_EQ(started.status(), OK) << started.message();
  EXPECT_EQ(started.message(), "");
  const auto logins = server_.requestsTo(Account::loginPath);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].formValue("userid"), "user");
  EXPECT_EQ(logins[0].formValue("password"), password);
  // Only a lower bound, unlike the counts around it: the status may be asked for more than once.
  EXPECT_GE(server_.requestCount(Account::statusPath), 1u);
  EXPECT_EQ(server_.requestCount(Account::syncFoldersPath), 1u);
  EXPECT_EQ(server_.requestCount(Account::registrationPath), 0u) << "only single sign-on registers";

  const auto stored = storedSettings(domain);
  const std::string host = server_.baseURL().substr(std::string("https://").size());
  EXPECT_EQ(stored.at(Setting::DOMAIN_DISPLAY_NAME), "user@#" + host);
  EXPECT_FALSE(stored.at(Setting::RMCID).empty());
  EXPECT_EQ(stored.count(Setting::TEAM_FOLDER_ACCOUNT), 1u);
  EXPECT_FALSE(stored.at(Setting::INIT_SYNC_ANCHOR).empty());

  Domains mounted;
  ASSERT_TRUE(domains->Read(&mounted));
  ASSERT_EQ(mounted.domains_size(), 1);
  EXPECT_EQ(mounted.domains(0).name(), domain.name());
  EXPECT_EQ(mounted.domains(0).state(), Domain::MOUNTED) << "and so no longer new";

  // The settings stream followed every write after its first list.
  std::set<Setting::SettingKey> written;
  Settings change;
  // Read blocks until a message comes, so the key is looked for first; otherwise the loop could
  // wait for a change that never follows. The anchor marks the end, so the keys checked below must
  // arrive no later than it does.
  while (written.count(Setting::INIT_SYNC_ANCHOR) == 0 && settingsStream->Read(&change)) {
    for (const auto key : keysOf(change)) written.insert(key);
  }
  for (const auto key : {Setting::PROFILENAME, Setting::DOMAIN_DISPLAY_NAME, Setting::RMCID,
                         Setting::TEAM_FOLDER_ACCOUNT, Setting::INIT_SYNC_ANCHOR}) {
    EXPECT_EQ(written.count(key), 1u) << Setting::SettingKey_Name(key);
  }

  SingleUiEvent event;
  event.set_eventtype(SingleUiEvent::SYNC_STARTED);
  *event.mutable_domain() = domain;
  ASSERT_TRUE(stub_->AddEvent(context().get(), event, &empty).ok());
  SingleUiEvent received;
  ASSERT_TRUE(events->Read(&received));
  EXPECT_EQ(received.eventtype(), SingleUiEvent::SYNC_STARTED);

  // A restart notice reaches every id that opened an event stream, once.
  auto otherContext = context();
  GetEventParams otherRequest;
  // This domain was never added; an id is enough to open an event stream.
  otherRequest.mutable_domain()->set_id("other-id");
  auto otherEvents = stub_->GetEvent(otherContext.get(), otherRequest);
  SingleUiEvent otherEvent;
  otherEvent.set_eventtype(SingleUiEvent::SYNC_STOPPED);
  *otherEvent.mutable_domain() = otherRequest.domain();
  ASSERT_TRUE(stub_->AddEvent(context().get(), otherEvent, &empty).ok());
  ASSERT_TRUE(otherEvents->Read(&received)) << "the stream has registered its id";
  // Each of the two streams has delivered an event by now, so both ids are known before the
  // signal. Sent earlier, it could miss a stream that the backend had not yet begun to serve.
  backend_->sendSignal(SIGUSR1);
  for (auto* stream : {events.get(), otherEvents.get()}) {
    ASSERT_TRUE(stream->Read(&received));
    EXPECT_EQ(received.eventtype(), SingleUiEvent::RESTART_APP);
    EXPECT_EQ(received.domain().name(), "") << "the id alone";
  }
  // Holds the last message read, which is from the second stream in the list.
  EXPECT_EQ(received.domain().id(), "other-id");
  // The streams belong to the process that is about to be replaced, so they are ended before the
  // restart.
  for (auto* streamContext :
       {domainsContext.get(), settingsContext.get(), eventsContext.get(), otherContext.get()}) {
    streamContext->TryCancel();
  }

  // Known and mounted after a restart: no File Provider change, no anchor.
  const std::string registryBefore = registryFile();
  restart();
  EXPECT_EQ(start(domain).status(), OK);
  EXPECT_EQ(registryFile(), registryBefore);
  // Still the one request from the first start; the second start added none.
  EXPECT_EQ(server_.requestCount(Account::syncFoldersPath), 1u);

  ReauthenticateParams reauthentication;
  *reauthentication.mutable_domain() = domain;
  ReauthenticateResult reauthenticated;
  ASSERT_TRUE(stub_->Reauthenticate(context().get(), reauthentication, &reauthenticated).ok());
  EXPECT_EQ(reauthenticated.status(), OK);
  EXPECT_EQ(reauthenticated.message(), "");

  RemoveDomainParams removal;
  *removal.mutable_domain() = domain;
  ASSERT_TRUE(stub_->RemoveDomain(context().get(), removal, &empty).ok());
  EXPECT_EQ(server_.requestCount("/core/locksession"), 1u);
  GetDomainsParams all;
  all.set_withnew(true);
  Domains listed;
  ASSERT_TRUE(stub_->GetDomains(context().get(), all, &listed).ok());
  EXPECT_EQ(listed.domains_size(), 0);
  // The name must be gone from the file as well, not just from the backend's answer.
  EXPECT_EQ(registryFile().find(domain.name()), std::string::npos);

  ExitResult exited;
  ASSERT_TRUE(stub_->Exit(context().get(), EmptyParams(), &exited).ok());
  EXPECT_EQ(exited.code(), 0);
  // The reply to Exit comes while the process is still running, so its real end and its own exit
  // code are checked separately.
  EXPECT_EQ(backend_->waitForExit(std::chrono::seconds(15)), 0);

  // Read after the process has ended, so no line can still be on its way.
  const std::string log = test::backendLogText(container_);
  // The plain literals are wrapped because a braced list in a range-based for must hold a single
  // type, and the joined texts are already std::string.
  for (const std::string& line :
       {"Added domain id " + domain.id(),
        "Starting domain name " + domain.name() + " id " + domain.id() + "...",
        std::string("Starting domain in test mode"), std::string("Adding new domain to provider"),
        "Sending UI events id=0 for domain id " + domain.id(), std::string("Signal: SIGUSR1")}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find(password), std::string::npos) << "the password stays out of the log";
}

}  // namespace
}  // namespace vx
