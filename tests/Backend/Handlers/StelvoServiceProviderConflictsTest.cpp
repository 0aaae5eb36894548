/*
 * Runs the conflict calls of an in-process server against the store fixture and checks what a
 * watching GetConflictsStream receives. Conflicts enter through Service::addEvent, and AddActivity
 * and DismissConflict then alter or remove the records. A message on the stream carries the whole
 * current list, not a difference, so the tests read in step with their changes: one read for the
 * state at subscription, then one for a change that should wake the stream. The parameterized
 * suite at the end checks the path arithmetic of renames without a server.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Backend/Service/Service.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

using ConflictsStream = test::ClientStream<ConflictEntries>;

// (file path, original path) of every entry, in order.
using Paths = std::vector<std::pair<std::string, std::string>>;

// Leaves out id and timestamp, which a test cannot predict. Order is kept, so comparing two
// results also checks how the list is sorted.
Paths paths(const ConflictEntries& entries) {
  Paths out;
  for (const auto& e : entries.conflicts()) out.emplace_back(e.file_path(), e.original_path());
  return out;
}

class ConflictsHandlersTest : public testing::ServiceStoreFixture {
 protected:
  // The base class comes first because addDomain writes into the store it prepares.
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    domain_ = addDomain("app#0");
  }
  // The server stops before the base class takes the store down, so that no handler is left
  // working on it.
  void TearDown() override {
    server_.stop();
    ServiceStoreFixture::TearDown();
  }

  // Without a value the domain field stays unset, which the server tells apart from a domain with
  // an empty id: the first gives "Domain not specified", the second "Cannot unwrap domain object
  // id".
  std::unique_ptr<ConflictsStream> stream(const std::optional<Domain>& domain) {
    GetConflictsStreamParams request;
    if (domain) *request.mutable_domain() = *domain;
    return std::make_unique<ConflictsStream>(
        [&](grpc::ClientContext& c) { return stub_->GetConflictsStream(&c, request); });
  }
  // An ended stream is recorded as a failure and yields an empty list, so the caller runs on to
  // its own checks. ASSERT_TRUE cannot be used here because it needs a function that returns void.
  static ConflictEntries next(ConflictsStream& s) {
    auto message = s.next();
    EXPECT_TRUE(message) << "the stream ended";
    return message.value_or(ConflictEntries());
  }
  // Goes straight to the service, not through a call on the server. In the record that results,
  // filePath is the file_path and conflictingPath the original_path.
  void conflictEvent(const std::string& filePath, const std::string& conflictingPath) {
    SingleUiEvent event;
    event.set_eventtype(SingleUiEvent::CONFLICT);
    *event.mutable_domain() = domain_;
    event.set_filepath(filePath);
    event.set_conflictingfilepath(conflictingPath);
    run(Service::addEvent(event));
  }
  // The meaning of path2 depends on the type: a rename passes just the new name ("new.txt"), a
  // move the whole new path ("c/new.txt"). Deletions leave it empty.
  grpc::Status activity(RpcActivity::ActivityType type, RpcActivity::ActivityPos pos,
                        RpcActivity::Result result, const std::string& path1,
                        const std::string& path2 = "") {
    AddActivityParams request;
    *request.mutable_domain() = domain_;
    auto* a = request.mutable_activity();
    a->set_type(type);
    a->set_pos(pos);
    a->set_result(result);
    a->set_relpath1(path1);
    a->set_relpath2(path2);
    EmptyResult reply;
    return server_.callPath("/Stelvo/AddActivity", request, &reply);
  }
  grpc::Status dismiss(std::int64_t id, DismissConflictResponse* reply) {
    DismissConflictParams request;
    *request.mutable_domain() = domain_;
    request.set_id(id);
    return server_.callPath("/Stelvo/DismissConflict", request, reply);
  }

  test::DispatchServer server_;
  std::unique_ptr<Stelvo::Stub> stub_ = server_.stub();
  Domain domain_;
};

TEST_F(ConflictsHandlersTest, ConflictEventsAreListedNewestFirstAndDismissedOneByOne) {
  auto watching = stream(domain_);
  EXPECT_TRUE(paths(next(*watching)).empty());

  conflictEvent("f.txt", "f (conflict).txt");
  // Takes the message of the first event off the stream. Otherwise the read below would return
  // this list of one entry instead of the list of two.
  next(*watching);
  conflictEvent("f.txt", "f (conflict).txt");
  conflictEvent("same.txt", "same.txt");  // equal paths: no record
  const auto listed = next(*watching);
  ASSERT_EQ(listed.conflicts_size(), 2);
  // Not strictly greater, because two events in quick succession may carry the same timestamp. The
  // ids are what tells the two otherwise equal records apart.
  EXPECT_GE(listed.conflicts(0).timestamp(), listed.conflicts(1).timestamp());
  EXPECT_NE(listed.conflicts(0).id(), listed.conflicts(1).id());
  EXPECT_EQ(paths(listed), (Paths{{"f.txt", "f (conflict).txt"}, {"f.txt", "f (conflict).txt"}}));
  // Asks the store itself, since the message read above could have been sent before the equal-path
  // event was handled.
  EXPECT_EQ(run(Service::fetchConflicts(domain_.id())).conflicts_size(), 2)
      << "the equal-path event recorded nothing";

  DismissConflictResponse reply;
  ASSERT_TRUE(dismiss(listed.conflicts(1).id(), &reply).ok());
  EXPECT_TRUE(reply.success());
  // Must be the message of the dismissal. One sent for the equal-path event would still list two
  // entries and fail the size check.
  const auto left = next(*watching);
  ASSERT_EQ(left.conflicts_size(), 1);
  EXPECT_EQ(left.conflicts(0).id(), listed.conflicts(0).id());

  // The record is gone after the first dismissal, so the same id now gives an error and not a
  // second success.
  const grpc::Status again = dismiss(listed.conflicts(1).id(), &reply);
  EXPECT_EQ(again.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(again.error_message(), "Conflict not found");
}

TEST_F(ConflictsHandlersTest, FinishedActivitiesKeepTheRecordedPathsOnTheFile) {
  conflictEvent("a/b/old.txt", "orig");
  conflictEvent("gone.txt", "orig2");
  auto watching = stream(domain_);
  // The stream was opened after both events, so its first message already holds both records.
  const auto before = next(*watching);
  ASSERT_EQ(before.conflicts_size(), 2);

  // Unfinished or failed deletions change nothing and wake nobody.
  ASSERT_TRUE(
      activity(RpcActivity::DELETED_ITEM, RpcActivity::START, RpcActivity::OK, "gone.txt").ok());
  ASSERT_TRUE(
      activity(RpcActivity::DELETED_ITEM, RpcActivity::END, RpcActivity::GENERIC_ERROR, "gone.txt")
          .ok());
  ASSERT_TRUE(activity(RpcActivity::RENAME_ITEM, RpcActivity::END, RpcActivity::OK, "a/b/old.txt",
                       "new.txt")
                  .ok());
  // Also shows that the two deletions above sent nothing: a message from them would come first
  // here and still carry the old path "a/b/old.txt".
  const auto renamed = next(*watching);
  ASSERT_EQ(renamed.conflicts_size(), 2) << "the failed deletions removed nothing";
  for (const auto& entry : renamed.conflicts()) {
    if (entry.original_path() != "orig") continue;
    EXPECT_EQ(entry.file_path(), "a/b/new.txt");
    // Finds the earlier state of the same record by its original path, which a rename leaves
    // alone. The position in the list is no help, as the two records may share a timestamp.
    const auto& old =
        before.conflicts(0).original_path() == "orig" ? before.conflicts(0) : before.conflicts(1);
    // A rename edits the record in place. A client that holds the id from an earlier message can
    // still dismiss the conflict with it.
    EXPECT_EQ(entry.id(), old.id());
    EXPECT_EQ(entry.timestamp(), old.timestamp());
  }

  ASSERT_TRUE(
      activity(RpcActivity::DELETED_ITEM, RpcActivity::END, RpcActivity::OK, "gone.txt").ok());
  EXPECT_EQ(paths(next(*watching)), (Paths{{"a/b/new.txt", "orig"}}));
  ASSERT_TRUE(activity(RpcActivity::MOVE_ITEM, RpcActivity::END, RpcActivity::OK, "a/b/new.txt",
                       "c/new.txt")
                  .ok());
  EXPECT_EQ(paths(next(*watching)), (Paths{{"c/new.txt", "orig"}}));
}

// Covers an empty id, text that is no URL, and a URL of the right shape that leads to no record.
// All three end the stream with the same error.
TEST_F(ConflictsHandlersTest, AnIdThatNamesNoDomainRecordEndsTheStream) {
  for (const std::string id : {"", "not a url", "x-coredata://nowhere/DbDomain/p1"}) {
    Domain unknown;
    unknown.set_id(id);
    const grpc::Status status = stream(unknown)->finish();
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL) << "id '" << id << "'";
    EXPECT_EQ(status.error_message(), "Cannot unwrap domain object id") << "id '" << id << "'";
  }
  const grpc::Status missing = stream(std::nullopt)->finish();
  EXPECT_EQ(missing.error_message(), "Domain not specified");
}

// One input and its expected result: newName is a bare name, while oldPath and renamed are whole
// paths.
struct RenameCase {
  std::string name;
  std::string oldPath;
  std::string newName;
  std::string renamed;
};

class RenamedConflictPathTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenamedConflictPathTest, KeepsTheParentAndPutsTheNewNameInPlace) {
  EXPECT_EQ(Service::renamedConflictPath(GetParam().oldPath, GetParam().newName),
            GetParam().renamed);
}

// The last two cases are the edges. For "a/b/old/" the trailing slash must not count as an empty
// last part, so the result is "a/b/new" and not "a/b/old/new". For "/old.txt" the parent is the
// root, and its slash must stay: "/new.txt".
INSTANTIATE_TEST_SUITE_P(
    Cases, RenamedConflictPathTest,
    ::testing::Values(RenameCase{"NestedFile", "a/b/old.txt", "new.txt", "a/b/new.txt"},
                      RenameCase{"TopLevel", "old.txt", "new.txt", "new.txt"},
                      RenameCase{"FolderWithTrailingSlash", "a/b/old/", "new", "a/b/new"},
                      RenameCase{"AbsoluteTopLevel", "/old.txt", "new.txt", "/new.txt"}),
    test::NameOfCase());

}  // namespace
}  // namespace vx
