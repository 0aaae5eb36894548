/*
 * Makes the File Provider calls by path on an in-process server and checks the returned status,
 * the reply and the captured log lines against each other. A test first scripts the platform side
 * under the domain's name (wait outcomes, listings, refused evictions, placed items), then makes
 * the call, then reads what came back. The scripts sit in the registry and last across the calls
 * of one test, so a new situation is scripted before the call that should meet it. Log severity
 * and the domain managers are shared by the whole process, which is why the fixture puts both
 * back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/DomainManagers.h"
#include "Common/Server/Model/ProviderFile.h"
#include "Common/Utilities/Log.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using platform::FileProviderChangeWaitOutcome;
using platform::FileProviderEnumerationKind;
using platform::FileProviderError;
using std::chrono::milliseconds;

// An item as the File Provider lists it, with the optional properties it has.
class ScriptedItem : public platform::FileProviderItem {
 public:
  ScriptedItem(std::string identifier, bool downloading, bool uploading, std::string contentType)
      : identifier_(std::move(identifier)),
        downloading_(downloading),
        uploading_(uploading),
        contentType_(std::move(contentType)) {}
  std::string itemIdentifier() const override { return identifier_; }
  std::string contentType() const override { return contentType_; }
  bool isDownloading() const override { return downloading_; }
  bool isUploading() const override { return uploading_; }

 private:
  std::string identifier_;
  bool downloading_;
  bool uploading_;
  std::string contentType_;
};

// The defaults describe an item that is neither downloading nor uploading and has an empty content
// type; the pending operations test expects such an item as OTHER and FILE.
std::shared_ptr<const platform::FileProviderItem> item(const std::string& identifier,
                                                       bool downloading = false,
                                                       bool uploading = false,
                                                       const std::string& contentType = {}) {
  return std::make_shared<ScriptedItem>(identifier, downloading, uploading, contentType);
}

// The File Provider methods on the in-process dispatch server over a fresh
// store holding one domain that the File Provider registry knows.
class FileProviderHandlersTest : public testing::ServiceStoreFixture {
 protected:
  // The base class goes first, as the store and the registry used below come from it. The domain
  // is entered in both under the same name, because scripts and root folder are looked up by name
  // while managers are removed by id. The severity is saved before a test can change it.
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    savedSeverity_ = minimumLogSeverity();
    domain_ = addDomain("app#0");
    registry_->addDomain({domain_.name(), ""});
  }
  // The server stops first, so no call is still running when the managers are removed. The shared
  // managers outlive the test; the empty id is the one that a request without a domain carries.
  void TearDown() override {
    server_.stop();
    DomainManagers::shared().removeManager(domain_.id());
    DomainManagers::shared().removeManager("");
    setMinimumLogSeverity(savedSeverity_);
    ServiceStoreFixture::TearDown();
  }

  // Without a reply argument the answer goes into a local EmptyResult, which lives until callPath
  // returns. Tests that expect a failure use this even for GetPendingOperations, since they look
  // only at the status.
  grpc::Status call(const std::string& method, const google::protobuf::Message& request,
                    google::protobuf::Message* reply = nullptr) {
    EmptyResult empty;
    return server_.callPath("/Stelvo/" + method, request, reply ? reply : &empty);
  }
  // Works for any request message with a domain field. The domain is copied, so the caller can go
  // on to fill in the returned request.
  template <class Params>
  Params withDomain(const Domain& domain) {
    Params request;
    *request.mutable_domain() = domain;
    return request;
  }
  platform::FileProviderScripts& scripts() { return *registry_->scripts(); }
  // The page size matters only to tests that want several pages: four items at 3 a page make two
  // pages, while the default of 10 keeps a short list on one.
  void setEnumeration(FileProviderEnumerationKind kind, platform::FileProviderItems items,
                      std::size_t pageSize = 10) {
    scripts().setEnumeration(domain_.name(), kind, {std::move(items), pageSize});
  }
  fs::path root() { return registry_->userVisibleRootURL(domain_.name()); }

  test::DispatchServer server_;
  Domain domain_;
  LogLevel savedSeverity_ = LogLevel::info;
};

// Compares the whole text, so a trailing space, as in "Could not get manager for domain ", counts.
void expectFailure(const grpc::Status& status, const std::string& message) {
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL) << message;
  EXPECT_EQ(status.error_message(), message);
}

TEST_F(FileProviderHandlersTest, DomainMethodsRefuseARequestWithoutDomain) {
  // One EmptyParams serves all four methods: a message with no field set is sent as zero bytes,
  // which parse as any method's own parameters with the domain unset.
  for (const char* method : {"EvictAll", "WaitForStabilization", "GetPendingOperations",
                             "WaitForAllPendingOperations"}) {
    SCOPED_TRACE(method);
    expectFailure(call(method, EmptyParams()), "Domain not set");
  }
}

TEST_F(FileProviderHandlersTest, ADomainWithoutManagerFailsEachMethodWithItsText) {
  // This domain is added neither to the store nor to the registry, so the lookup of its manager
  // has nothing to find.
  Domain unknown;
  unknown.set_id("unknown-id");
  unknown.set_name("app#7");
  expectFailure(call("WaitForStabilization", withDomain<WaitForStabilizationParams>(unknown)),
                "Could not get manager for domain app#7");
  expectFailure(call("GetPendingOperations", withDomain<GetPendingOperationsParams>(unknown)),
                "Could not get manager for domain app#7");
  // EvictAll names no domain; DeleteItem without a domain asks for an empty one.
  expectFailure(call("EvictAll", withDomain<EvictAllParams>(unknown)),
                "Could not get manager for domain");
  // Besides returning the error, DeleteItem logs it; comparing the whole list shows that it does
  // so exactly once.
  DeleteItemParams deleteRequest;
  deleteRequest.set_identifier("7");
  expectFailure(call("DeleteItem", deleteRequest), "Could not get manager for domain ");
  EXPECT_EQ(log_.linesStartingWith("deleteItem failed: "),
            std::vector<std::string>{"deleteItem failed: Could not get manager for domain "});
}

// Neither failure reaches the client: the call succeeds, and the second wait runs although the
// first one failed. Both show only in the log, in the order of the waits.
TEST_F(FileProviderHandlersTest, WaitForStabilizationSucceedsAfterBothWaitsFail) {
  // With debug lines let through, the missing "Done waiting" line means that it was not written,
  // rather than filtered out.
  setMinimumLogSeverity(LogLevel::debug);
  scripts().queueStabilizationOutcomes(
      domain_.name(), {FileProviderChangeWaitOutcome::failed({-1004, "stabilization broke"})});
  scripts().queueChangeWaitOutcomes(
      domain_.name(), {FileProviderChangeWaitOutcome::failed({-1004, "changes broke"})});
  const grpc::Status status =
      call("WaitForStabilization", withDomain<WaitForStabilizationParams>(domain_));
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(log_.linesStartingWith("Error "),
            (std::vector<std::string>{"Error while waiting for stabilization: stabilization broke",
                                      "Error waiting for changes below root: changes broke"}));
  EXPECT_EQ(log_.count("Done waiting"), 0u);
}

TEST_F(FileProviderHandlersTest, PendingOperationsMapDownloadBeforeUploadAndFoldersByType) {
  setMinimumLogSeverity(LogLevel::debug);
  PendingOperations reply;
  // No listing has been scripted yet: that counts as an empty one, not as an error.
  ASSERT_TRUE(
      call("GetPendingOperations", withDomain<GetPendingOperationsParams>(domain_), &reply).ok());
  EXPECT_EQ(reply.operations_size(), 0);
  EXPECT_EQ(log_.count("Found 0 pending items"), 1u);

  // Four items at three a page need a second page, so a reply of four shows that the pages are
  // followed to the end. "both" is downloading and uploading at once and must come out as
  // DOWNLOAD; "dir" becomes DIR through its content type alone.
  setEnumeration(FileProviderEnumerationKind::pendingItems,
                 {item("both", true, true), item("up", false, true), item("plain"),
                  item("dir", false, false, ProviderFile::folderContentType)},
                 3);
  ASSERT_TRUE(
      call("GetPendingOperations", withDomain<GetPendingOperationsParams>(domain_), &reply).ok());
  ASSERT_EQ(reply.operations_size(), 4);
  const std::vector<std::tuple<std::string, PendingOperation::PendingOperationType,
                               PendingOperation::PendingOperationFileType>>
      expected{{"both", PendingOperation::DOWNLOAD, PendingOperation::FILE},
               {"up", PendingOperation::UPLOAD, PendingOperation::FILE},
               {"plain", PendingOperation::OTHER, PendingOperation::FILE},
               {"dir", PendingOperation::OTHER, PendingOperation::DIR}};
  for (int i = 0; i < 4; ++i) {
    const auto& operation = reply.operations(i);
    EXPECT_EQ(std::tuple(operation.identifier(), operation.type(), operation.filetype()),
              expected[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(log_.count("Found 4 pending items"), 1u);

  // A listing that ends in an error fails the whole call with the error's text, even though it
  // holds an item.
  scripts().setEnumeration(domain_.name(), FileProviderEnumerationKind::pendingItems,
                           {{item("a")}, 1, 0, FileProviderError(-1004, "listing broke")});
  expectFailure(call("GetPendingOperations", withDomain<GetPendingOperationsParams>(domain_)),
                "listing broke");
}

TEST_F(FileProviderHandlersTest, WaitForAllPendingOperationsRacesTheWaitAgainstTheTimeout) {
  auto request = withDomain<WaitForAllPendingOperationsParams>(domain_);
  // Settles well before the timeout: answered when it settles.
  scripts().queueChangeWaitOutcomes(
      domain_.name(), {FileProviderChangeWaitOutcome::done().after(milliseconds(300))});
  // The wait takes 0.3 s of the 2.5 s allowed. The lower bound below shows that the call really
  // waited, the upper one that it did not sit out the timeout.
  request.set_timeouts(2.5);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(call("WaitForAllPendingOperations", request).ok());
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(2000));

  // The timeout comes first, but is answered once the running wait returned.
  scripts().queueChangeWaitOutcomes(
      domain_.name(), {FileProviderChangeWaitOutcome::done().after(milliseconds(300))});
  // 50 ms run out long before the 300 ms wait does, so the status is "Timeout", yet the time taken
  // must still cover the whole wait.
  request.set_timeouts(0.05);
  start = std::chrono::steady_clock::now();
  expectFailure(call("WaitForAllPendingOperations", request), "Timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
}

TEST_F(FileProviderHandlersTest, WaitForAllPendingOperationsRefusesTimeoutsOutOfRange) {
  auto request = withDomain<WaitForAllPendingOperationsParams>(domain_);
  // In nanoseconds -1e-9 is -1, the first negative value refused, and the last value is about
  // 2^64, just past an unsigned 64-bit count. NaN compares false with every bound, so a range
  // check has to be written with it in mind.
  for (double timeout :
       {std::nan(""), std::numeric_limits<double>::infinity(), -1e-9, -3.0, 18446744073.709552}) {
    SCOPED_TRACE(timeout);
    request.set_timeouts(timeout);
    expectFailure(call("WaitForAllPendingOperations", request), "Invalid timeout");
  }
  // Refused before any wait started.
  EXPECT_EQ(scripts().changeWaitRequests(domain_.name()), 0u);
  // Just above -1 ns counts as no time at all.
  scripts().queueChangeWaitOutcomes(
      domain_.name(), {FileProviderChangeWaitOutcome::done().after(milliseconds(100))});
  // Half a nanosecond below zero is accepted and leaves no time to wait. The queued outcome takes
  // 100 ms so that the timeout surely comes first; one that was ready at once could win the race.
  request.set_timeouts(-0.5e-9);
  expectFailure(call("WaitForAllPendingOperations", request), "Timeout");
}

TEST_F(FileProviderHandlersTest, EvictAllEvictsInBatchesAndTriesRefusedItemsAgain) {
  setMinimumLogSeverity(LogLevel::info);
  // With nothing materialized the call still succeeds and logs one batch of 0 items.
  ASSERT_TRUE(call("EvictAll", withDomain<EvictAllParams>(domain_)).ok());
  EXPECT_EQ(log_.linesStartingWith("Evicting "), std::vector<std::string>{"Evicting 0 items..."});
  log_.clear();

  // Names are padded to three digits, i000 to i119 for 120 items, and keep the order of the list,
  // which the expected batches rely on.
  const auto named = [&](int count) {
    platform::FileProviderItems items;
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "i%03d", i);
      items.push_back(item(name));
    }
    return items;
  };
  const std::vector<std::string> threeRefused = {
      "Evicting item i000 failed", "Evicting item i001 failed", "Evicting item i002 failed"};
  // Takes the lines by value and returns them with more appended, so the expected log can be
  // written as one nested expression.
  const auto then = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  // The first batch is i000 to i059: 57 go, 3 refuse. The second is those 3 and i060 to i116, the
  // third those 3 and i117 to i119. That makes 57 + 57 + 3 = 117 evictions.
  setEnumeration(FileProviderEnumerationKind::materializedItems, named(120), 20);
  scripts().refuseEviction(domain_.name(), {"i000", "i001", "i002"});
  ASSERT_TRUE(call("EvictAll", withDomain<EvictAllParams>(domain_)).ok());
  // 60 collected over three pages; after each restart the three refused items
  // come first again, with 57 new ones, then with the last 3.
  EXPECT_EQ(log_.linesStartingWith("Evicting "),
            then(then(then(then({"Evicting 60 items..."}, threeRefused), {"Evicting 60 items..."}),
                      threeRefused),
                 then({"Evicting 6 items..."}, threeRefused)));
  EXPECT_EQ(scripts().evictions(domain_.name()).size(), 117u);
  log_.clear();

  // More than a batch of items that all refuse: one more try at the end, no
  // endless restarts.
  std::vector<std::string> all;
  // The list from named(60) is gone after each statement, but itemIdentifier returns its string by
  // value, so the collected names stay valid.
  for (int i = 0; i < 60; ++i) all.push_back(named(60)[i]->itemIdentifier());
  setEnumeration(FileProviderEnumerationKind::materializedItems, named(60), 20);
  scripts().refuseEviction(domain_.name(), {all.begin(), all.end()});
  ASSERT_TRUE(call("EvictAll", withDomain<EvictAllParams>(domain_)).ok());
  EXPECT_EQ(log_.linesStartingWith("Evicting 60 items..."),
            (std::vector<std::string>{"Evicting 60 items...", "Evicting 60 items..."}));
  // Two rounds over the same 60 items, each item refusing both times.
  EXPECT_EQ(log_.linesStartingWith("Evicting item ").size(), 120u);

  // Unlike a refused eviction, which is only logged, a failed listing ends the call with its
  // error.
  scripts().setEnumeration(domain_.name(), FileProviderEnumerationKind::materializedItems,
                           {{item("a")}, 1, 0, FileProviderError(-1004, "listing broke")});
  expectFailure(call("EvictAll", withDomain<EvictAllParams>(domain_)), "listing broke");
}

TEST_F(FileProviderHandlersTest, DeleteItemAndIdentifierLookupUseTheItemsPlaces) {
  // The file must exist on disk as well as in the script, because DeleteItem is checked by its
  // disappearance. The item's place is given relative to the root, while the lookup sends the
  // absolute path.
  fs::create_directories(root() / "docs");
  std::ofstream(root() / "docs" / "a.txt") << "a";
  scripts().placeItem(domain_.name(), "item-7", "docs/a.txt");

  GetFileIdentifierForPathParams lookup;
  lookup.set_path((root() / "docs" / "a.txt").string());
  GetFileIdentifierForPathResult identifier;
  ASSERT_TRUE(call("GetFileIdentifierForPath", lookup, &identifier).ok());
  EXPECT_EQ(identifier.identifier(), "item-7");

  // No item is placed at this path, and the lookup must fail with some text instead of returning
  // an empty identifier as a success.
  lookup.set_path((container_ / "elsewhere.txt").string());
  const grpc::Status outside = call("GetFileIdentifierForPath", lookup, &identifier);
  EXPECT_EQ(outside.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_FALSE(outside.error_message().empty());

  auto request = withDomain<DeleteItemParams>(domain_);
  request.set_identifier("item-7");
  ASSERT_TRUE(call("DeleteItem", request).ok());
  EXPECT_FALSE(fs::exists(root() / "docs" / "a.txt"));
  // Gone already: the removal's own error.
  const grpc::Status again = call("DeleteItem", request);
  EXPECT_EQ(again.error_code(), grpc::StatusCode::INTERNAL);
  // One line for two deletions: the successful one logged no failure.
  EXPECT_EQ(log_.count("deleteItem failed: "), 1u);
}

}  // namespace
}  // namespace vx
