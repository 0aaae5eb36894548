#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Service/DomainManagers.h"
#include "Backend/Service/OverrideSettingsHolder.h"
#include "Backend/Service/PasswordRetryInformation.h"
#include "Backend/Service/ServiceTaskQueues.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Common/Server/Errors/CustomError.h"
#include "Platform/FileProviderError.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/CoroutineTestSupport.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using platform::FileProviderDomainRemovalMode;

const std::vector<std::string> entrySuffixes = {".db", ".db-wal", ".db-shm", ""};

void touch(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool present(const fs::path& path) {
  return fs::symlink_status(path).type() != fs::file_type::not_found;
}

// Takes a slot of the queue, then reports how many File Provider domains are
// registered at that moment, and gives the slot back.
boost::asio::awaitable<std::size_t> registeredWhenAdmitted(
    std::shared_ptr<LimitedTaskQueue> queue,
    std::shared_ptr<platform::FileProviderDomainManager> registry) {
  co_await queue->addToQueue();
  const auto registered = registry->getDomains().size();
  queue->release();
  co_return registered;
}

class ServiceDomainRemovalTest : public testing::ServiceStoreFixture {
 protected:
  // A started, mounted domain with override settings and a cached manager.
  Domain mountedDomain(const std::string& name) {
    Domain domain = addDomain(name, false);
    registry_->addDomain({name, "ann"});
    OverrideSettingsHolder::shared().setOverrideSettings(domain.id(),
                                                         {{Setting::LOCK_ON_OPEN, "0"}});
    DomainManagers::shared().getManager(domain);
    return domain;
  }
  void createEntries(const std::string& key, const std::vector<std::string>& suffixes) {
    for (const auto& suffix : suffixes) touch(container_ / (key + suffix));
  }
  std::vector<std::string> presentEntries(const std::string& key) const {
    std::vector<std::string> found;
    for (const auto& suffix : entrySuffixes) {
      if (present(container_ / (key + suffix))) found.push_back(key + suffix);
    }
    return found;
  }
  std::future<void> startRemoval(const Domain& domain, std::int64_t mode = 0) {
    return test::start(platform::poolExecutor(), Service::performDomainRemoval(domain, mode, true));
  }
  bool recordExists(const std::string& name) {
    return !step([&](platform::DomainModelContext& context) {
              return context.fetchDomains(name);
            }).empty();
  }
  static bool hasOverrides(const Domain& domain) {
    return OverrideSettingsHolder::shared().overrideSettings(domain.id()).has_value();
  }
  static std::uint64_t passwordGeneration(const Domain& domain) {
    return PasswordRetryInformation::shared().waiter(domain.id())->generation();
  }
  static std::shared_ptr<LimitedTaskQueue> slots(const Domain& domain) {
    return domainTaskQueues().queue(domain.id());
  }
  // Takes all three slots of the domain's queue within the patience.
  static bool canTakeAllSlots(const Domain& domain) {
    const auto queue = slots(domain);
    for (int i = 0; i < 3; ++i) {
      auto slot = test::start(platform::poolExecutor(), queue->addToQueue());
      if (!test::readyWithin(slot, test::kPatience)) return false;
    }
    for (int i = 0; i < 3; ++i) queue->release();
    return true;
  }
  static void waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(ServiceDomainRemovalTest, MountedDomainLeavesWithItsFilesRecordOverridesAndManager) {
  createEntries("1", entrySuffixes);
  const Domain other = mountedDomain("app#1");
  // Two "#" in a row split without the empty part: both names have the key "0-3".
  for (const std::string name : {"app#0-3", "app##0-3"}) {
    const Domain domain = mountedDomain(name);
    createEntries("0-3", {".db", ".db-wal", ""});
    const auto passwordBefore = passwordGeneration(domain);
    const auto listBefore = domainsWaiters()->generation();
    const auto removalsBefore = registry_->removals().size();

    run(Service::performDomainRemoval(domain, 2, true));

    EXPECT_TRUE(presentEntries("0-3").empty()) << name;
    EXPECT_EQ(registry_->removals().size(), removalsBefore + 1) << name;
    EXPECT_EQ(registry_->removals().back(),
              (platform::FileProviderDomainManager::Removal{
                  name, FileProviderDomainRemovalMode::preserveDownloadedUserData}));
    EXPECT_THROW(DomainManagers::shared().getManager(domain), CustomError) << name;
    EXPECT_FALSE(recordExists(name));
    EXPECT_FALSE(hasOverrides(domain));
    EXPECT_GT(passwordGeneration(domain), passwordBefore);
    EXPECT_GT(domainsWaiters()->generation(), listBefore);
    EXPECT_EQ(log_.count("Deleting AFP domain " + name + "..."), 1u);
    EXPECT_EQ(slots(domain)->runningTasks(), 0);
  }
  EXPECT_EQ(presentEntries("1").size(), 4u);
  EXPECT_TRUE(recordExists("app#1"));
  EXPECT_TRUE(hasOverrides(other));
  EXPECT_EQ(registry_->getDomains().size(), 1u);
}

TEST_F(ServiceDomainRemovalTest, DomainWithoutFileProviderDomainTakesNoSlotAndMakesNoCall) {
  const Domain domain = addDomain("app#4", false);
  OverrideSettingsHolder::shared().setOverrideSettings(domain.id(), {});
  createEntries("4", entrySuffixes);
  // Every slot is taken: a removal that asked for one would never end.
  const auto queue = slots(domain);
  for (int i = 0; i < 3; ++i) run(queue->addToQueue());
  const auto listBefore = domainsWaiters()->generation();

  auto removal = startRemoval(domain);
  ASSERT_TRUE(test::readyWithin(removal, test::kPatience));
  removal.get();
  for (int i = 0; i < 3; ++i) queue->release();

  EXPECT_EQ(log_.count("Deleting AFP domain "), 0u);
  EXPECT_TRUE(registry_->removals().empty());
  EXPECT_TRUE(presentEntries("4").empty());
  EXPECT_FALSE(recordExists("app#4"));
  EXPECT_FALSE(hasOverrides(domain));
  EXPECT_GT(domainsWaiters()->generation(), listBefore);
}

TEST_F(ServiceDomainRemovalTest, FailedFileProviderRemovalGivesTheSlotsBackAndKeepsTheRest) {
  const Domain domain = mountedDomain("app#2");
  createEntries("2", entrySuffixes);
  registry_->queueRemovalFailures({platform::FileProviderError(-1004, "offline")});
  const auto passwordBefore = passwordGeneration(domain);
  const auto listBefore = domainsWaiters()->generation();

  EXPECT_EQ(failureText([&] { run(Service::performDomainRemoval(domain, 0, true)); }), "offline");

  EXPECT_TRUE(canTakeAllSlots(domain));
  EXPECT_EQ(presentEntries("2").size(), 4u);
  EXPECT_TRUE(recordExists("app#2"));
  EXPECT_TRUE(hasOverrides(domain));
  EXPECT_EQ(DomainManagers::shared().getManager(domain).identifier(), "app#2");
  EXPECT_GT(passwordGeneration(domain), passwordBefore);
  EXPECT_EQ(domainsWaiters()->generation(), listBefore);
}

TEST_F(ServiceDomainRemovalTest, UnresolvableRecordFailsAfterTheFilesAndKeepsTheOverrides) {
  Domain domain;
  domain.set_id("not a store id");
  domain.set_name("app#7");
  OverrideSettingsHolder::shared().setOverrideSettings(domain.id(), {});
  createEntries("7", entrySuffixes);
  const auto listBefore = domainsWaiters()->generation();

  EXPECT_EQ(failureText([&] { run(Service::performDomainRemoval(domain, 0, true)); }),
            "Cannot unwrap domain object id");
  EXPECT_TRUE(presentEntries("7").empty());
  EXPECT_TRUE(hasOverrides(domain));
  EXPECT_EQ(domainsWaiters()->generation(), listBefore);
  OverrideSettingsHolder::shared().removeOverrideSettings(domain.id());
}

TEST_F(ServiceDomainRemovalTest, RemovalWaitsForATestingOperationAndALaterOneWaitsForIt) {
  const Domain domain = mountedDomain("app#0");
  const auto queue = slots(domain);
  run(queue->addToQueue());  // a testing operation in progress

  auto removal = startRemoval(domain);
  waitUntil([&] { return queue->waitingTasks() == 1 && queue->runningTasks() == 3; });
  EXPECT_FALSE(test::readyWithin(removal, test::kSettle));
  EXPECT_EQ(registry_->getDomains().size(), 1u);

  auto later = test::start(platform::poolExecutor(), registeredWhenAdmitted(queue, registry_));
  waitUntil([&] { return queue->waitingTasks() == 2; });
  queue->release();  // the testing operation ends

  ASSERT_TRUE(test::readyWithin(removal, test::kPatience));
  removal.get();
  ASSERT_TRUE(test::readyWithin(later, test::kPatience));
  EXPECT_EQ(later.get(), 0u) << "the later operation ran before the removal was done";
}

TEST_F(ServiceDomainRemovalTest, TwoRemovalsOfOneDomainBothEndAndRemoveItOnce) {
  const Domain domain = mountedDomain("app#0");
  const auto queue = slots(domain);
  run(queue->addToQueue());
  auto first = startRemoval(domain);
  auto second = startRemoval(domain);
  EXPECT_FALSE(test::readyWithin(first, test::kSettle));
  queue->release();

  ASSERT_TRUE(test::readyWithin(first, test::kPatience));
  ASSERT_TRUE(test::readyWithin(second, test::kPatience));
  int succeeded = 0;
  for (auto* removal : {&first, &second}) {
    try {
      removal->get();
      ++succeeded;
    } catch (const std::exception&) {
    }
  }
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(registry_->removals().size(), 1u);
  EXPECT_EQ(queue->runningTasks(), 0);
  EXPECT_EQ(queue->waitingTasks(), 0u);
  EXPECT_FALSE(recordExists("app#0"));
}

// Only the keys that AddDomain makes name a domain's files: any other would
// reach the container's own entries (its store, key or logs) or leave it.
TEST_F(ServiceDomainRemovalTest, KeyThatIsNoDomainCounterIsRefusedBeforeAnythingChanges) {
  // The container two levels down, so that "../.." still lies in the test's folder.
  const auto container = container_ / "a" / "b";
  fs::create_directories(container);
  test::ScopedEnvironment nested("CORVEXA_CONTAINER_DIR", container.string());
  touch(container / "marker");
  for (const auto& suffix : entrySuffixes) touch(container_ / ("victim" + suffix), "kept");
  const std::pair<std::string, std::string> cases[] = {{"x#..", "x#.."},
                                                       {"x#../../victim", "x#../../victim"},
                                                       {"x#.", "x#."},
                                                       {"x#a/b", "x#a/b"},
                                                       {std::string("x#a\0b", 5), "x#a\\0b"},
                                                       {"x#marker", "x#marker"},
                                                       {"x#Keychain", "x#Keychain"},
                                                       {"x#3-", "x#3-"},
                                                       {"x#-3", "x#-3"},
                                                       {"x#0-1-2", "x#0-1-2"},
                                                       {"x#3a", "x#3a"},
                                                       {"x# 3", "x# 3"}};
  for (const auto& [name, shown] : cases) {
    const Domain domain = mountedDomain(name);
    const auto passwordBefore = passwordGeneration(domain);
    const std::string refusal = "The key of the domain name " + shown + " is not a domain counter";
    EXPECT_EQ(failureText([&] { run(Service::performDomainRemoval(domain, 0, true)); }), refusal);
    EXPECT_EQ(failureText([&] { Service::deleteDomainDatabaseFiles(domain); }), refusal);
    EXPECT_TRUE(recordExists(name));
    EXPECT_TRUE(hasOverrides(domain));
    EXPECT_EQ(passwordGeneration(domain), passwordBefore);
  }
  EXPECT_TRUE(registry_->removals().empty());
  EXPECT_TRUE(present(container / "marker"));
  for (const auto& suffix : entrySuffixes) {
    EXPECT_EQ(contentOf(container_ / ("victim" + suffix)), "kept") << suffix;
  }
  // The process goes on serving.
  EXPECT_EQ(run(Service::getDomains(true, true)).domains_size(), std::ssize(cases));
}

// The name belongs to the record that holds it now. A Domain kept from before
// its record went (the poller of a removed domain goes on with the one it was
// started with, and AddDomain hands a freed name out again), or one whose id
// and name are two records', names another domain's File Provider domain and
// files.
TEST_F(ServiceDomainRemovalTest, NameThatAnotherRecordHoldsIsRefusedBeforeAnythingChanges) {
  const Domain removed = mountedDomain("app#0");
  run(Service::performDomainRemoval(removed, 0, true));
  const Domain successor = mountedDomain("app#0");
  const Domain other = mountedDomain("app#1");
  createEntries("0", entrySuffixes);
  Domain crossed = other;
  crossed.set_name(successor.name());
  const auto removalsBefore = registry_->removals().size();
  for (const Domain& domain : {removed, crossed}) {
    const auto listBefore = domainsWaiters()->generation();
    EXPECT_EQ(failureText([&] { run(Service::performDomainRemoval(domain, 0, true)); }),
              "The domain name app#0 belongs to another domain record")
        << domain.id();
    EXPECT_EQ(domainsWaiters()->generation(), listBefore);
  }
  EXPECT_EQ(registry_->removals().size(), removalsBefore);
  EXPECT_EQ(registry_->getDomains().size(), 2u);
  EXPECT_EQ(presentEntries("0").size(), 4u);
  EXPECT_TRUE(recordExists("app#0"));
  EXPECT_TRUE(recordExists("app#1"));
  EXPECT_TRUE(hasOverrides(successor));
  EXPECT_TRUE(hasOverrides(other));
  EXPECT_NO_THROW(DomainManagers::shared().getManager(successor));
  // Its own record's Domain still removes it.
  run(Service::performDomainRemoval(successor, 0, true));
  EXPECT_TRUE(presentEntries("0").empty());
  EXPECT_FALSE(recordExists("app#0"));
}

TEST_F(ServiceDomainRemovalTest, EntriesThatAreLinksGoWithoutTheirTargets) {
  test::TemporaryFolder outside;
  touch(outside.path() / "file", "kept");
  touch(outside.path() / "folder" / "inner", "kept");
  fs::create_symlink(outside.path() / "file", container_ / "5.db");
  fs::create_symlink(outside.path() / "missing", container_ / "5.db-wal");
  fs::create_symlink(outside.path() / "folder", container_ / "5");
  Domain domain;
  domain.set_name("app#5");
  Service::deleteDomainDatabaseFiles(domain);
  EXPECT_TRUE(presentEntries("5").empty());
  EXPECT_EQ(contentOf(outside.path() / "file"), "kept");
  EXPECT_EQ(contentOf(outside.path() / "folder" / "inner"), "kept");
}

TEST_F(ServiceDomainRemovalTest, NameWithoutAKeyHasNoFiles) {
  touch(container_ / "app.db");
  touch(container_ / "app");
  for (const std::string name : {"app", "app#", "app##"}) {
    Domain domain;
    domain.set_name(name);
    EXPECT_NO_THROW(Service::deleteDomainDatabaseFiles(domain)) << name;
  }
  EXPECT_TRUE(present(container_ / "app.db"));
  EXPECT_TRUE(present(container_ / "app"));
  // The removal goes on without them.
  const Domain domain = addDomain("app", false);
  run(Service::performDomainRemoval(domain, 0, true));
  EXPECT_FALSE(recordExists("app"));
}

TEST_F(ServiceDomainRemovalTest, WithoutAContainerTheDeletionsFailWithTheirMessages) {
  touch(container_ / "plain-file");
  test::ScopedEnvironment unusable("CORVEXA_CONTAINER_DIR",
                                   (container_ / "plain-file" / "c").string());
  Domain domain;
  domain.set_name("app#0");
  EXPECT_EQ(failureText([&] { Service::deleteDomainDatabaseFiles(domain); }), "No AppDir");
  EXPECT_EQ(failureText([] { Service::deleteLogFolders(); }), "No AppDid");
}

TEST_F(ServiceDomainRemovalTest, SignOutRemovesTheThreeLogFoldersOnly) {
  const auto logs = container_ / "Logs";
  touch(logs / "Vaultrix" / "a.log");
  touch(logs / "Provider" / "deep" / "b.log");
  test::TemporaryFolder outside;
  touch(outside.path() / "c.log", "kept");
  fs::create_directories(logs);
  fs::create_symlink(outside.path(), logs / "Info");
  touch(logs / "CorvexaQuorle" / "backend.log", "kept");
  touch(logs / "VaultrixOld" / "d.log", "kept");
  touch(logs / "other.log", "kept");

  Service::deleteLogFolders();

  for (const char* gone : {"Vaultrix", "Provider", "Info"}) EXPECT_FALSE(present(logs / gone));
  EXPECT_EQ(contentOf(outside.path() / "c.log"), "kept");
  EXPECT_EQ(contentOf(logs / "CorvexaQuorle" / "backend.log"), "kept");
  EXPECT_EQ(contentOf(logs / "VaultrixOld" / "d.log"), "kept");
  EXPECT_EQ(contentOf(logs / "other.log"), "kept");
  // Nothing left to remove is no failure.
  EXPECT_NO_THROW(Service::deleteLogFolders());
}

}  // namespace
}  // namespace vx
