/*
 * Adds, looks up, lists and streams domains through the server, and checks the filter behind the
 * stream on its own. Two states are varied separately: addDomain writes a record to the store,
 * while mount puts the domain into the registry and wakes whoever waits for domains. A record
 * without a mount is what the waiting and streaming tests start from. Some tests change
 * process-wide settings, which TearDown puts back.
 */
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Platform/BundleInfo.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

std::vector<std::string> namesOf(const Domains& domains) {
  std::vector<std::string> names;
  for (const auto& domain : domains.domains()) names.push_back(domain.name());
  return names;
}

// The domain list methods on the in-process dispatch server over a fresh store.
class DomainHandlersTest : public testing::ServiceStoreFixture {
 protected:
  // The timings and the slot prefix belong to the process, not to the fixture, so a value left
  // behind would carry over into later tests. The server stops before the store goes.
  void TearDown() override {
    handlerTimings() = HandlerTimings::defaults();
    SocketSlotPrefix::set("");
    server_.stop();
    ServiceStoreFixture::TearDown();
  }

  // Returns once the logging restart after the answer has ended too, so that
  // it never runs into a later test.
  Domain addDomainCall() {
    // The restart logs one of two lines, depending on whether the level could be read. Adding both
    // counts notices its end in either case.
    const auto restarted = [&] {
      return log_.count("Setting up log severity level to ") +
             log_.count("Unable to get and change log verbosity level: ");
    };
    // Has to be read before the call: the restart may be over by the time the answer arrives, and
    // a count taken then would never be exceeded.
    const auto before = restarted();
    grpc::ClientContext context;
    Domain reply;
    EXPECT_TRUE(server_.stub()->AddDomain(&context, EmptyParams(), &reply).ok());
    EXPECT_TRUE(test::eventually([&] { return restarted() > before; }));
    return reply;
  }
  Domains getDomains(bool withNew) {
    grpc::ClientContext context;
    GetDomainsParams request;
    request.set_withnew(withNew);
    Domains reply;
    EXPECT_TRUE(server_.stub()->GetDomains(&context, request, &reply).ok());
    return reply;
  }
  // The registry knows a domain by its name, not by its record id. The entry is made before the
  // waiters are notified, so that a woken stream finds it.
  void mount(const Domain& domain) {
    platform::FileProviderDomain fileProviderDomain;
    fileProviderDomain.identifier = domain.name();
    registry_->addDomain(fileProviderDomain);
    domainsWaiters()->notifyAll();
  }

  const std::string bundleId_ = platform::bundleInfoValue("APP_BUNDLE_ID").value();
  test::DispatchServer server_;
};

// The counter fills gaps: with #0 taken by the first call and #2 added by hand, the next call gets
// #1 and the one after it #3.
TEST_F(DomainHandlersTest, AddDomainTakesTheFirstFreeCounterAndAnswersNewWithCreatedZero) {
  const Domain first = addDomainCall();
  EXPECT_EQ(first.name(), bundleId_ + "#0");
  EXPECT_EQ(first.state(), Domain::NEW);
  EXPECT_EQ(first.created(), 0.0);
  EXPECT_FALSE(first.id().empty());
  addDomain(bundleId_ + "#2");
  EXPECT_EQ(addDomainCall().name(), bundleId_ + "#1");
  EXPECT_EQ(addDomainCall().name(), bundleId_ + "#3");
  EXPECT_EQ(log_.count("Added domain id " + first.id()), 1u);
}

// Outside test mode the first free counter is taken, so a removed domain's number could return.
// Here the number after the prefix must go on rising even though the removal has freed the name.
TEST_F(DomainHandlersTest, InTestModeACounterIsNeverHandedOutTwice) {
  setTestMode(true);
  SocketSlotPrefix::set("3-");
  const Domain first = addDomainCall();
  ASSERT_TRUE(first.name().starts_with(bundleId_ + "#3-")) << first.name();
  run(Service::performDomainRemoval(first, 0, false));
  const Domain second = addDomainCall();
  EXPECT_NE(second.name(), first.name()) << "the removed domain's counter stays used";
  const auto counterOf = [](const std::string& name) {
    // Reads the digits after the last hyphen, so "#3-17" gives 17. Searching from the end matters
    // because the prefix, and possibly the bundle id, contain hyphens too.
    return std::stoll(name.substr(name.rfind('-') + 1));
  };
  EXPECT_EQ(counterOf(second.name()), counterOf(first.name()) + 1);
}

TEST_F(DomainHandlersTest, GetDomainsListsNewRecordsOnlyWhenAsked) {
  const Domain fresh = addDomain("app#0");
  // With false as second argument the fixture makes a record that is no longer new: it is listed
  // in state LOGIN with a creation time of 1.5.
  const Domain known = addDomain("app#1", false);
  EXPECT_EQ(namesOf(getDomains(false)), std::vector<std::string>{"app#1"});
  const Domains all = getDomains(true);
  ASSERT_EQ(all.domains_size(), 2);
  EXPECT_EQ(all.domains(0).state(), Domain::NEW);
  EXPECT_EQ(all.domains(1).state(), Domain::LOGIN);
  EXPECT_EQ(all.domains(1).created(), 1.5);
  (void)fresh;
  (void)known;
}

TEST_F(DomainHandlersTest, APreviouslyLoggedInUnmountedDomainIsWaitedForOnce) {
  // Keeps the wait for the missing mount short.
  handlerTimings().mountRetryDelay = std::chrono::milliseconds(1);
  const Domain domain = addDomain("app#0", false);
  // The saved profile is what marks the domain as logged in before. It is never mounted here, so
  // the first listing has to wait and warn.
  run(Service::saveSettings(domain, {setting(Setting::CURRENT_PROFILE, "1")}));
  const std::string warning = "Detected domain that was previously mounted that is not mounted now";
  getDomains(false);
  EXPECT_EQ(log_.count(warning), 1u);
  getDomains(false);
  EXPECT_EQ(log_.count(warning), 1u) << "a domain is waited for once per process";
}

TEST_F(DomainHandlersTest, GetDomainByNameOfNoRecordFails) {
  grpc::ClientContext context;
  DomainName request;
  request.set_name("nobody");
  Domain reply;
  const grpc::Status status = server_.stub()->GetDomainByName(&context, request, &reply);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Domain not found");
}

// Each read expects just the newly mounted domain, so a stream that repeated domains already sent
// would fail at the second message.
TEST_F(DomainHandlersTest, DomainsStreamSendsEachMountedDomainOnceAndAgainAfterItCameBack) {
  const Domain first = addDomain("app#0", false);
  const Domain second = addDomain("app#1", false);
  grpc::ClientContext context;
  auto stream = server_.stub()->GetDomainsStream(&context, GetDomainsParams());
  mount(first);
  Domains message;
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(namesOf(message), std::vector<std::string>{"app#0"}) << "nothing before the mount";
  mount(second);
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(namesOf(message), std::vector<std::string>{"app#1"});
  // The pass that sends the third domain lists the first one as gone.
  registry_->removeDomain(first.name());
  const Domain third = addDomain("app#2", false);
  mount(third);
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(namesOf(message), std::vector<std::string>{"app#2"});
  // The pass for the third domain saw the first one missing and forgot that it had been sent.
  // Mounting it again therefore sends it a second time.
  mount(first);
  ASSERT_TRUE(stream->Read(&message));
  EXPECT_EQ(namesOf(message), std::vector<std::string>{"app#0"});
  // The client ends the stream, then reads until Read returns false, as Finish is meant to follow
  // the last message.
  context.TryCancel();
  while (stream->Read(&message)) {
  }
  stream->Finish();
}

// With ("a", 1.0) sent, only the first of the three entries drops out. ("a", 3.0) has the same id
// but another creation time, so it counts as a different domain and stays.
TEST(SentDomainFilterTest, KeepsListOrderAndMatchesIdAndCreatedTogether) {
  Domains listed;
  for (const auto& [id, created] :
       std::vector<std::pair<std::string, double>>{{"a", 1.0}, {"b", 2.0}, {"a", 3.0}}) {
    Domain* domain = listed.add_domains();
    domain->set_id(id);
    domain->set_created(created);
  }
  const StelvoServiceProvider::SentDomain sent{"a", 1.0};
  const auto unsent = StelvoServiceProvider::filterUnsentDomains(
      listed, [&](const StelvoServiceProvider::SentDomain& domain) { return domain == sent; });
  ASSERT_EQ(unsent.size(), 2u);
  EXPECT_EQ(unsent[0].id(), "b");
  EXPECT_EQ(unsent[1].created(), 3.0);
}

}  // namespace
}  // namespace vx
