#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <future>
#include <thread>

#include "Backend/Service/DomainManagers.h"
#include "Common/Server/Errors/CustomError.h"
#include "Platform/FileProviderEnumerator.h"
#include "Platform/FileProviderError.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/fixtures/PendingProviderFile.h"

namespace vx {
namespace {

using platform::FileProviderChangeWaitOutcome;
using platform::FileProviderEnumerationKind;
using platform::FileProviderError;

const FileProviderError offline(FileProviderError::serverUnreachable, "offline");

class ServiceFileProviderTest : public testing::ServiceStoreFixture {
 protected:
  // A started domain that is not mounted.
  Domain loginDomain(const std::string& name, bool withProfile) {
    Domain domain = addDomain(name, false);
    domain.set_state(Domain::LOGIN);
    if (withProfile) {
      run(Service::saveSettings(domain, {setting(Setting::CURRENT_PROFILE, "work")}));
    }
    return domain;
  }
  bool needsMountWait(const std::vector<Domain>& list) {
    Domains domains;
    for (const auto& domain : list) *domains.add_domains() = domain;
    return run(Service::needsMountWait(domains));
  }
  // A mounted domain whose File Provider side the test scripts.
  Domain mountedDomain(const std::string& name) {
    Domain domain = addDomain(name, false);
    domain.set_state(Domain::MOUNTED);
    registry_->addDomain({name, "ann"});
    return domain;
  }
  void setPendingItems(const std::string& name, platform::FileProviderItems items) {
    registry_->scripts()->setEnumeration(name, FileProviderEnumerationKind::pendingItems,
                                         {std::move(items), 10});
  }
};

TEST_F(ServiceFileProviderTest, MountWaitAnswersTrueOncePerDomain) {
  const Domain first = loginDomain("app#0", true);
  const Domain second = loginDomain("app#1", true);
  EXPECT_TRUE(needsMountWait({first, second}));
  // The first call recorded both.
  EXPECT_FALSE(needsMountWait({second}));
  EXPECT_FALSE(needsMountWait({first}));
  EXPECT_FALSE(needsMountWait({first, second}));
}

TEST_F(ServiceFileProviderTest, MountWaitCountsAFailedReadButNeverNewOrMountedDomains) {
  struct Case {
    const char* name;
    Domain domain;
    bool expected;
  };
  Domain unreadable;
  unreadable.set_id("not a store id");
  unreadable.set_name("app#9");
  unreadable.set_state(Domain::LOGIN);
  Domain newDomain = loginDomain("app#2", true);
  newDomain.set_state(Domain::NEW);
  Domain mounted = loginDomain("app#3", true);
  mounted.set_state(Domain::MOUNTED);
  Domain unknownState = loginDomain("app#4", true);
  unknownState.set_state(static_cast<Domain::DomainState>(7));
  const Case cases[] = {
      {"new", newDomain, false},
      {"mounted", mounted, false},
      {"login without profile", loginDomain("app#5", false), false},
      {"unreadable settings", unreadable, true},
      {"unknown state with profile", unknownState, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(needsMountWait({c.domain}), c.expected) << c.name;
  }
}

struct EnumerationCase {
  const char* name;
  int items;
  std::size_t pageSize;
  std::optional<std::size_t> failingPage;
  std::uint64_t pageRequests;
};

class ServiceEnumerateAllTest : public ServiceFileProviderTest,
                                public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(ServiceEnumerateAllTest, CollectsEveryPageInDeliveryOrderOrFailsWithTheError) {
  const auto& c = GetParam();
  mountedDomain("app#0");
  std::vector<std::int64_t> ids;
  for (int id = c.items; id > 0; --id) ids.push_back(id);
  registry_->scripts()->setEnumeration("app#0", FileProviderEnumerationKind::pendingItems,
                                       {testing::providerFiles(ids), c.pageSize, c.failingPage});
  auto enumerator = registry_->manager("app#0")->enumeratorForPendingItems();
  if (c.failingPage) {
    EXPECT_THROW(run(Service::enumerateAll(enumerator)), FileProviderError);
  } else {
    EXPECT_EQ(testing::identifiers(run(Service::enumerateAll(enumerator))),
              testing::identifiers(testing::providerFiles(ids)));
  }
  EXPECT_EQ(registry_->scripts()->pageRequests("app#0", FileProviderEnumerationKind::pendingItems),
            c.pageRequests);
}

INSTANTIATE_TEST_SUITE_P(Pages, ServiceEnumerateAllTest,
                         ::testing::Values(EnumerationCase{"EmptyFirstPage", 0, 25, std::nullopt,
                                                           1},
                                           EnumerationCase{"OnePage", 3, 25, std::nullopt, 1},
                                           EnumerationCase{"ThreePages", 60, 25, std::nullopt, 3},
                                           EnumerationCase{"ErrorOnTheLastPage", 60, 25, 2, 3}),
                         [](const ::testing::TestParamInfo<EnumerationCase>& info) {
                           return std::string(info.param.name);
                         });

// Runs the wait in a task that the test can cancel.
class CancellableWait {
 public:
  explicit CancellableWait(Domain domain, bool cancelFirst = false) {
    auto body = [domain, cancelFirst]() -> boost::asio::awaitable<void> {
      co_await boost::asio::this_coro::throw_if_cancelled(false);
      if (cancelFirst) {
        // Parked until cancel(); the task is cancelled from then on.
        boost::asio::steady_timer parked(co_await boost::asio::this_coro::executor,
                                         std::chrono::hours(1));
        boost::system::error_code ignored;
        co_await parked.async_wait(
            boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
      }
      co_await Service::waitForAllPendingOperations(domain);
    };
    done_ = boost::asio::co_spawn(
        strand_, std::move(body),
        boost::asio::bind_cancellation_slot(signal_.slot(), boost::asio::use_future));
  }

  // Emits the cancellation on the task's strand, after what was posted there before.
  void cancel() {
    std::promise<void> emitted;
    boost::asio::post(strand_, [&] {
      signal_.emit(boost::asio::cancellation_type::terminal);
      emitted.set_value();
    });
    emitted.get_future().wait();
  }
  std::future<void>& done() { return done_; }

 private:
  boost::asio::strand<boost::asio::any_io_executor> strand_ =
      boost::asio::make_strand(platform::poolExecutor());
  boost::asio::cancellation_signal signal_;
  std::future<void> done_;
};

TEST_F(ServiceFileProviderTest, AlreadyCancelledWaitReturnsRightAfterFetchingTheManager) {
  const Domain domain = mountedDomain("app#0");
  CancellableWait wait(domain, true);
  wait.cancel();
  ASSERT_TRUE(test::readyWithin(wait.done(), test::kPatience));
  EXPECT_NO_THROW(wait.done().get());
  EXPECT_EQ(registry_->scripts()->changeWaitRequests("app#0"), 0u);

  Domain unknown = addDomain("app#1");
  EXPECT_EQ(failureText([&] { run(Service::waitForAllPendingOperations(unknown)); }),
            "Could not get manager for domain app#1");
}

struct PendingCase {
  const char* name;
  std::vector<FileProviderChangeWaitOutcome> outcomes;
  int pendingItems;
  std::uint64_t waits;
  std::size_t warnings;
};

class ServicePendingOperationsTest : public ServiceFileProviderTest,
                                     public ::testing::WithParamInterface<PendingCase> {};

TEST_P(ServicePendingOperationsTest, WaitsAgainOnlyWhileItemsArePending) {
  const auto& c = GetParam();
  const Domain domain = mountedDomain("app#0");
  registry_->scripts()->queueChangeWaitOutcomes("app#0", c.outcomes);
  std::vector<std::int64_t> ids;
  for (int id = 1; id <= c.pendingItems; ++id) ids.push_back(id);
  setPendingItems("app#0", testing::providerFiles(ids));
  EXPECT_NO_THROW(run(Service::waitForAllPendingOperations(domain)));
  EXPECT_EQ(registry_->scripts()->changeWaitRequests("app#0"), c.waits);
  EXPECT_EQ(log_.count("Error while waiting for changes below root: offline"), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ServicePendingOperationsTest,
    ::testing::Values(
        PendingCase{"SettledAtOnce", {FileProviderChangeWaitOutcome::done()}, 3, 1, 0},
        PendingCase{
            "FailedWithNothingPending", {FileProviderChangeWaitOutcome::failed(offline)}, 0, 1, 1},
        PendingCase{
            "FailedWithItemsPending",
            {FileProviderChangeWaitOutcome::failed(offline),
             FileProviderChangeWaitOutcome::failed(offline), FileProviderChangeWaitOutcome::done()},
            12,
            3,
            2}),
    [](const ::testing::TestParamInfo<PendingCase>& info) { return std::string(info.param.name); });

TEST_F(ServiceFileProviderTest, CancellationAfterAFailedWaitThrowsOnceTheWaitHasReturned) {
  const Domain domain = mountedDomain("app#0");
  registry_->scripts()->queueChangeWaitOutcomes(
      "app#0", {FileProviderChangeWaitOutcome::pendingUntilReleased()});
  setPendingItems("app#0", testing::providerFiles({1, 2}));
  CancellableWait wait(domain);
  const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
  while (registry_->scripts()->heldChangeWaits("app#0") == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  wait.cancel();
  // The File Provider wait in progress is not interrupted.
  EXPECT_FALSE(test::readyWithin(wait.done(), test::kSettle));
  registry_->scripts()->releaseChangeWaits("app#0", offline);
  ASSERT_TRUE(test::readyWithin(wait.done(), test::kPatience));
  try {
    wait.done().get();
    FAIL() << "expected the cancellation error";
  } catch (const boost::system::system_error& error) {
    EXPECT_EQ(error.code(), boost::asio::error::operation_aborted);
  }
  EXPECT_EQ(registry_->scripts()->changeWaitRequests("app#0"), 1u);
  EXPECT_EQ(registry_->scripts()->pageRequests("app#0", FileProviderEnumerationKind::pendingItems),
            0u);
}

TEST_F(ServiceFileProviderTest, FailedRemovalKeepsTheCachedManagerAndSuccessDropsIt) {
  const Domain domain = mountedDomain("app#0");
  const auto fileProviderDomain = registry_->getDomains().front();
  DomainManagers::shared().getManager(domain);
  registry_->queueRemovalFailures({offline});
  EXPECT_EQ(
      failureText([&] { run(Service::removeFileProviderDomain(fileProviderDomain, 1, domain)); }),
      "offline");
  // Still cached: the manager outlives a registration that goes behind its back.
  registry_->removeDomain("app#0");
  EXPECT_EQ(DomainManagers::shared().getManager(domain).identifier(), "app#0");

  registry_->addDomain(fileProviderDomain);
  run(Service::removeFileProviderDomain(fileProviderDomain, 1, domain));
  EXPECT_EQ(registry_->removals().back().mode,
            platform::FileProviderDomainRemovalMode::preserveDirtyUserData);
  EXPECT_THROW(DomainManagers::shared().getManager(domain), CustomError);
  registry_->addDomain(fileProviderDomain);
  EXPECT_EQ(DomainManagers::shared().getManager(domain).identifier(), "app#0");
}

}  // namespace
}  // namespace vx
