/*
 * Exercises a registry of file provider domains that is stored as JSON text in a temporary folder
 * made afresh for the test. Several tests open the same path again, or twice at once, to tell what
 * reached the file from what one object merely remembers. Others queue failures or wait outcomes
 * first and then make the calls that use them up, so the order of those steps matters. A domain
 * that is unknown is expected to give a FileProviderError, a file that cannot be read or written a
 * std::system_error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/FileProviderDomainManager.h"
#include "tests/fixtures/PipeRelease.h"

namespace vx::platform {
namespace {

// SetUp makes the folder but not the registry file, so a test's first open meets a path where
// nothing exists yet.
class FileProviderDomainManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and is copied to root_ only after the call.
    char pattern[] = "/tmp/fpdomains-XXXXXX";
    // A failure here skips the test body, but TearDown still runs, then with an empty root_.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    file_ = root_ / FileProviderDomainManager::registryFileName;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
  std::filesystem::path file_;
};

TEST_F(FileProviderDomainManagerTest, DomainsAndTheirConnectionStateOutliveTheProcess) {
  {
    // The inner block destroys this registry before the file is opened again, so the checks below
    // do not lean on the object that made the changes.
    auto registry = FileProviderDomainManager::open(file_);
    registry->addDomain({"app#0", "ann@vx.example"});
    registry->addDomain({"app#1", "bob@vx.example"});
    registry->disconnectDomain("app#1", "Exiting");
  }
  auto registry = FileProviderDomainManager::open(file_);
  const auto domains = registry->getDomains();
  ASSERT_EQ(domains.size(), 2u);
  // The checks by index rely on the list keeping the order of adding: app#0 at 0, app#1 at 1.
  EXPECT_EQ(domains[0].identifier, "app#0");
  EXPECT_TRUE(domains[0].connected);
  EXPECT_FALSE(domains[1].connected);
  EXPECT_EQ(domains[1].disconnectReason, "Exiting");
  registry->reconnectDomain("app#1");
  registry->removeDomain("app#0");
  // With app#0 removed, index 0 is now app#1, whose reconnection must have been stored as well.
  const auto after = FileProviderDomainManager::open(file_)->getDomains();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].connected);
}

// A registry edited by hand or written by another build: a field of the
// wrong type reads as absent, the domain stays, and the next change rewrites
// the file whole.
TEST_F(FileProviderDomainManagerTest, FieldsOfTheWrongTypeReadAsAbsent) {
  // Each entry pairs a good identifier with unusable fields. Some have the wrong JSON type, others
  // are numbers out of range: 1e20 is beyond 64 bits, -1 is negative, and 4294967296 is one more
  // than the largest unsigned 32-bit value.
  const char* entries[] = {
      R"({"identifier":"app#0","connected":"yes"})",
      R"({"identifier":"app#0","displayName":null,"disconnectReason":7})",
      R"({"identifier":"app#0","testingModes":1e20,"disconnectOptions":-1})",
      R"({"identifier":"app#0","testingModes":4294967296,"disconnectOptions":"1"})",
  };
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // open reads it. Opening it also truncates what the previous round left.
    std::ofstream(file_) << "[" << entry << "]";
    auto registry = FileProviderDomainManager::open(file_);
    // The expected domain is built from its identifier alone, so each unusable field must have
    // ended up with its default value.
    ASSERT_EQ(registry->getDomains(), (std::vector<FileProviderDomain>{{"app#0"}}));
    registry->addDomain({"app#1", "bob@vx.example"});
    EXPECT_EQ(FileProviderDomainManager::open(file_)->getDomains(),
              (std::vector<FileProviderDomain>{{"app#0"}, {"app#1", "bob@vx.example"}}));
  }
}

// Something else in the registry's place is no empty registry: reading it as
// one would let the next change replace the domains it may hold.
TEST_F(FileProviderDomainManagerTest, SomethingElseInPlaceOfTheRegistryFailsNamingIt) {
  const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
      {"a folder",
       [](const auto& file) {
         std::filesystem::create_directory(file);
       }},
      // Nobody writes to it: opening it to read must not wait for a writer.
      {"a named pipe",
       [](const auto& file) {
         // A fatal assertion leaves only this lambda: if mkfifo fails, the loop below still goes
         // on to open the path.
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // Clears the previous round's obstacle, since mkfifo fails on a path that already exists.
    std::filesystem::remove_all(file_);
    make(file_);
    // The open runs on a thread of its own so that one which blocks shows up as a timeout here.
    // Its outcome comes back as text, which lets a single comparison cover both success and the
    // wrong error.
    auto opening = std::async(std::launch::async, [this] {
      try {
        FileProviderDomainManager::open(file_);
        return std::string("opened");
      } catch (const std::system_error& failure) {
        return std::string(failure.what());
      }
    });
    // This failure is not fatal, so get() below still runs, and it returns only when the open has
    // ended.
    if (!test::endedWithoutPipeWriter(opening, file_, std::chrono::seconds(10))) {
      ADD_FAILURE() << "the open waited";
    }
    // The end of the text is the system's message for EINVAL, which std::system_error appends to
    // the description it was given.
    EXPECT_EQ(opening.get(),
              "Reading " + file_.string() + ": not a regular file: Invalid argument");
  }
  std::filesystem::remove_all(file_);
}

TEST_F(FileProviderDomainManagerTest, UnknownDomainsHaveNoManagerAndCannotBeChanged) {
  auto registry = FileProviderDomainManager::open(file_);
  EXPECT_FALSE(registry->manager("app#0").has_value());
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { registry->removeDomain("app#0"); }, [&] { registry->reconnectDomain("app#0"); },
           [&] { registry->disconnectDomain("app#0", "x"); },
           [&] {
             registry->userVisibleRootURL("app#0");
           }}) {
    // EXPECT_THROW would check the type alone; catching by hand lets the error code be compared
    // too.
    try {
      change();
      ADD_FAILURE() << "no error";
    } catch (const FileProviderError& error) {
      EXPECT_EQ(error.code(), FileProviderError::noSuchItem);
    }
  }
}

TEST_F(FileProviderDomainManagerTest, ManagerReportsRootAndRecordsResolvedErrors) {
  auto registry = FileProviderDomainManager::open(file_);
  registry->addDomain({"app#3", "ann@vx.example"});
  const auto manager = registry->manager("app#3");
  ASSERT_TRUE(manager.has_value());
  // The root lies in a CloudStorage folder beside the registry file, in a subfolder named after
  // the domain's identifier.
  EXPECT_EQ(manager->userVisibleRootURL(), root_ / "CloudStorage" / "app#3");
  manager->signalErrorResolved(FileProviderError::notAuthenticated);
  manager->signalErrorResolved(FileProviderError::serverUnreachable);
  EXPECT_EQ(registry->resolvedErrors("app#3"), (std::vector<int>{-1000, -1004}));
}

TEST_F(FileProviderDomainManagerTest, ChangeThatCannotBeStoredFailsWithoutTakingEffect) {
  auto registry = FileProviderDomainManager::open(file_);
  registry->addDomain({"app#0", "ann@vx.example"});
  registry->addDomain({"app#1", "bob@vx.example"});
  registry->disconnectDomain("app#1", "Exiting");
  // At this point app#0 is connected and app#1 is not, so each change below would alter the list
  // if it took effect. Reconnecting a connected domain, for instance, would prove nothing.
  const auto before = registry->getDomains();
  // A folder in the place of the file that a change is written to first.
  auto partial = file_;
  partial += ".new";
  // A directory cannot be opened for writing even by root, whereas removed write permission would
  // not stop a test run as root.
  std::filesystem::create_directory(partial);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"add",
       [&] {
         registry->addDomain({"app#2", "cy@vx.example"});
       }},
      {"replace",
       [&] {
         registry->addDomain({"app#0", "renamed"});
       }},
      {"remove",
       [&] {
         registry->removeDomain("app#0");
       }},
      {"reconnect",
       [&] {
         registry->reconnectDomain("app#1");
       }},
      {"disconnect",
       [&] {
         registry->disconnectDomain("app#0", "x");
       }},
  };
  for (const auto& [name, change] : changes) {
    EXPECT_THROW(change(), std::system_error) << name;
    EXPECT_EQ(registry->getDomains(), before) << name;
  }
}

TEST_F(FileProviderDomainManagerTest, ProcessesOnOneContainerShareTheDomainList) {
  // Two registries on one file stand for two backends on one container.
  auto first = FileProviderDomainManager::open(file_);
  // Both registries are open before the first change, so each has to notice what the other writes
  // later.
  auto second = FileProviderDomainManager::open(file_);
  first->addDomain({"app#0-0", "ann@vx.example"});
  second->addDomain({"app#1-0", "bob@vx.example"});
  // The domain was added through the other registry. Working from a stale list, this call would
  // meet an unknown identifier.
  first->disconnectDomain("app#1-0", "Exiting");
  EXPECT_TRUE(second->manager("app#0-0").has_value());
  const auto seenBySecond = second->getDomains();
  ASSERT_EQ(seenBySecond.size(), 2u);
  EXPECT_FALSE(seenBySecond[1].connected);
  second->removeDomain("app#0-0");
  EXPECT_EQ(first->getDomains(), second->getDomains());
  EXPECT_EQ(FileProviderDomainManager::open(file_)->getDomains(), first->getDomains());
}

TEST_F(FileProviderDomainManagerTest, ScriptedFailuresAnswerTheNextListRequests) {
  auto registry = FileProviderDomainManager::open(file_);
  // One failure is queued, so the first request throws and the second answers; the count of 2
  // below includes the one that failed.
  registry->queueDomainListFailures({FileProviderError(-2001, "not found")});
  EXPECT_THROW(registry->getDomains(), FileProviderError);
  EXPECT_NO_THROW(registry->getDomains());
  EXPECT_EQ(registry->domainListRequests(), 2u);
}

TEST_F(FileProviderDomainManagerTest, RemovalTakesEffectWithItsModeUnlessAFailureIsScripted) {
  auto registry = FileProviderDomainManager::open(file_);
  registry->addDomain({"app#0", "ann@vx.example"});
  registry->queueRemovalFailures({FileProviderError(FileProviderError::serverUnreachable, "busy")});
  EXPECT_THROW(
      registry->removeDomain("app#0", FileProviderDomainRemovalMode::preserveDirtyUserData),
      FileProviderError);
  EXPECT_EQ(registry->getDomains().size(), 1u);
  // A removal that failed leaves no record, so the list checked at the end holds just the second
  // attempt, with that attempt's mode.
  EXPECT_TRUE(registry->removals().empty());

  registry->removeDomain("app#0", FileProviderDomainRemovalMode::preserveDownloadedUserData);
  EXPECT_TRUE(registry->getDomains().empty());
  EXPECT_EQ(registry->removals(),
            (std::vector<FileProviderDomainManager::Removal>{
                {"app#0", FileProviderDomainRemovalMode::preserveDownloadedUserData}}));
}

TEST_F(FileProviderDomainManagerTest, ChangeWaitsEndAsScriptedOnAThreadOfTheirOwn) {
  auto registry = FileProviderDomainManager::open(file_);
  registry->addDomain({"app#0", "ann@vx.example"});
  const auto manager = registry->manager("app#0");
  ASSERT_TRUE(manager.has_value());
  // Outcomes are used up in order, one for each wait on this domain: the first fails, the second
  // is held, and the third finds none left.
  registry->scripts()->queueChangeWaitOutcomes(
      "app#0", {FileProviderChangeWaitOutcome::failed(FileProviderError(-1004, "offline")),
                FileProviderChangeWaitOutcome::pendingUntilReleased()});
  // The callback writes thread before it sets the promise, so reading thread after the future's
  // get() needs no lock.
  struct Completion {
    std::promise<std::exception_ptr> result;
    std::thread::id thread;
  };
  // The callback may finish before get_future() is called, as the promise keeps the value. A
  // promise hands out its future only once, so each Completion serves a single wait.
  auto wait = [&](Completion& completion) {
    manager->waitForChangesOnItemsBelowItem("root", [&completion](std::exception_ptr error) {
      completion.thread = std::this_thread::get_id();
      completion.result.set_value(error);
    });
    return completion.result.get_future();
  };
  Completion failed, pending, done;
  EXPECT_NE(wait(failed).get(), nullptr);
  EXPECT_NE(failed.thread, std::this_thread::get_id());

  auto held = wait(pending);
  // A slow machine cannot make this check fail wrongly, because a late callback looks the same as
  // a held one.
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(registry->scripts()->heldChangeWaits("app#0"), 1u);
  // Once the script is used up, a wait ends at once.
  EXPECT_EQ(wait(done).get(), nullptr);
  // The third wait ended while the second was still held, so a held wait does not block later
  // ones. The release must precede held.get(), which blocks until the callback has run.
  registry->scripts()->releaseChangeWaits("app#0");
  EXPECT_EQ(held.get(), nullptr);
  EXPECT_EQ(registry->scripts()->changeWaitRequests("app#0"), 3u);
}

}  // namespace
}  // namespace vx::platform
