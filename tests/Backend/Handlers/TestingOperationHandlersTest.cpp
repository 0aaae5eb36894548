/*
 * Tests how the backend lists pending File Provider testing operations, gives them ids and runs
 * them by id. A test scripts operations and their outcomes in the registry's testing scripts,
 * lists them through the in-process server to learn their ids, and passes those ids to a run.
 * Running uses up an id, whatever the outcome; an operation worth another try comes back under a
 * new id. The scripts are keyed by the domain's name, and they also count the listings and runs
 * that reached them, which shows when a call did no work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Service/DomainManagers.h"
#include "Common/Utilities/Log.h"
#include "Platform/CocoaError.h"
#include "Platform/FileProviderError.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

using platform::FileProviderTestingItem;
using platform::FileProviderTestingOperation;
using platform::FileProviderTestingRunOutcome;
using Op = FileProviderTestingOperation;

// Type and identifier are enough to tell operations apart in the run tests; the other fields keep
// their defaults.
Op fileOp(const std::string& identifier, std::int64_t type = Op::contentFetch) {
  Op op;
  op.type = type;
  op.itemIdentifier = identifier;
  return op;
}

// The testing methods on the in-process dispatch server over a fresh store
// holding one domain that the File Provider registry knows.
class TestingOperationHandlersTest : public testing::ServiceStoreFixture {
 protected:
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    savedSeverity_ = minimumLogSeverity();
    // Lowered so that the log lines the tests compare through log_ are not filtered out by their
    // level.
    setMinimumLogSeverity(LogLevel::debug);
    domain_ = addDomain("app#0");
    // Uses the same name as the store's domain, since scripts and registry are addressed by name
    // while requests carry the whole domain.
    registry_->addDomain({domain_.name(), ""});
  }
  void TearDown() override {
    // Runs still held are let go first, so that stopping the server does not meet calls that
    // cannot end.
    testing().releaseRuns(domain_.name());
    server_.stop();
    // The managers and the log severity are shared by the whole process, so both are put back for
    // the next test.
    DomainManagers::shared().removeManager(domain_.id());
    setMinimumLogSeverity(savedSeverity_);
    ServiceStoreFixture::TearDown();
  }

  platform::FileProviderTestingScripts& testing() { return *registry_->testingScripts(); }

  TestingOperations list(const Domain& domain) {
    ListAvailableTestingOperationsParams request;
    *request.mutable_domain() = domain;
    // The listing test expects 0 in the reply, which shows that this number is not simply echoed.
    request.set_numchanges(5);
    TestingOperations reply;
    const auto status = server_.callPath("/Stelvo/ListAvailableTestingOperations", request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return reply;
  }
  TestingOperations list() { return list(domain_); }

  // Hands back the status for the caller to judge. The overload below demands success, which holds
  // even when single operations fail, because those failures travel inside the reply.
  grpc::Status run(const std::vector<std::int64_t>& ids, RunTestingOperationsResults* reply) {
    RunTestingOperationsParams request;
    *request.mutable_domain() = domain_;
    for (const auto id : ids) request.add_ids(id);
    return server_.callPath("/Stelvo/RunTestingOperations", request, reply);
  }
  RunTestingOperationsResults run(const std::vector<std::int64_t>& ids) {
    RunTestingOperationsResults reply;
    const auto status = run(ids, &reply);
    EXPECT_TRUE(status.ok()) << status.error_code() << " " << status.error_message();
    return reply;
  }

  test::DispatchServer server_;
  Domain domain_;
  LogLevel savedSeverity_ = LogLevel::info;
};

void expectFailure(const grpc::Status& status, const std::string& message) {
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL) << message;
  EXPECT_EQ(status.error_message(), message);
}

// One scripted operation and the fields its listed message must have. The name only labels a
// failure in the trace.
struct ConversionCase {
  const char* name;
  Op op;
  TestingOperation::TestingOperationType type;
  // Where it comes from depends on the type: modification and collision resolution report the
  // item's identifier ("item-7", not "m-1"), creation reports none, and the other types report the
  // operation's own.
  std::string identifier;
  std::string itemName;
  // 0 stands both for an item without a size and for a type that reports no item. Lookup and
  // deletion leave out name and size although their operations carry an item of 4096 bytes.
  std::int64_t size;
  TestingOperation::TestingOperationSide side;
  std::string target;
  std::int64_t changedFields;
};

TEST_F(TestingOperationHandlersTest, ListingConvertsEveryTypeAndKeepsIds) {
  const FileProviderTestingItem sized{"item-7", "report.pdf", 4096};
  const FileProviderTestingItem unsized{"item-8", "notes.txt", std::nullopt};
  const std::vector<ConversionCase> cases = {
      {"ingestion",
       {Op::ingestion, Op::diskSide, "i-1", sized},
       TestingOperation::INGESTION,
       "i-1",
       "report.pdf",
       4096,
       TestingOperation::DISK,
       "",
       0},
      {"ingestionWithoutItem",
       {Op::ingestion, Op::fileProviderSide, "i-2"},
       TestingOperation::INGESTION,
       "i-2",
       "",
       0,
       TestingOperation::FILE_PROVIDER,
       "",
       0},
      {"lookup",
       {Op::lookup, Op::fileProviderSide, "l-1", sized},
       TestingOperation::LOOKUP,
       "l-1",
       "",
       0,
       TestingOperation::FILE_PROVIDER,
       "",
       0},
      {"creation",
       {Op::creation, Op::fileProviderSide, "c-1", unsized},
       TestingOperation::CREATION,
       "",
       "notes.txt",
       0,
       TestingOperation::FILE_PROVIDER,
       "",
       0},
      {"modification",
       {Op::modification, Op::diskSide, "m-1", sized, "m-target", 6},
       TestingOperation::MODIFICATION,
       "item-7",
       "report.pdf",
       4096,
       TestingOperation::DISK,
       "m-target",
       6},
      {"deletion",
       {Op::deletion, Op::diskSide, "d-1", sized, "d-target"},
       TestingOperation::DELETION,
       "d-1",
       "",
       0,
       TestingOperation::DISK,
       "d-target",
       0},
      {"contentFetch",
       {Op::contentFetch, Op::fileProviderSide, "f-1"},
       TestingOperation::CONTENT_FETCH,
       "f-1",
       "",
       0,
       TestingOperation::FILE_PROVIDER,
       "",
       0},
      {"childrenEnumeration",
       {Op::childrenEnumeration, Op::diskSide, "e-1"},
       TestingOperation::CHILDREN_ENUMERATION,
       "e-1",
       "",
       0,
       TestingOperation::DISK,
       "",
       0},
      {"collisionResolution",
       {Op::collisionResolution, Op::diskSide, "r-1", unsized},
       TestingOperation::COLLISION_RESULTION,
       "item-8",
       "notes.txt",
       0,
       TestingOperation::DISK,
       "",
       0},
  };
  std::vector<Op> operations;
  for (const auto& c : cases) operations.push_back(c.op);
  // A type or side outside the known values drops the operation from the listing and logs its
  // number. Of the 11 scripted operations, 9 are listed.
  operations.push_back({9, Op::diskSide, "unknown-type"});
  operations.push_back({Op::lookup, 5, "unknown-side"});
  testing().setOperations(domain_.name(), operations);

  const auto first = list();
  EXPECT_EQ(first.numchanges(), 0);
  ASSERT_EQ(first.operations_size(), static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto& message = first.operations(static_cast<int>(i));
    EXPECT_EQ(message.type(), c.type);
    EXPECT_EQ(message.identifier(), c.identifier);
    EXPECT_EQ(message.name(), c.itemName);
    EXPECT_EQ(message.size(), c.size);
    EXPECT_EQ(message.side(), c.side);
    EXPECT_EQ(message.targetidentifier(), c.target);
    EXPECT_EQ(message.targetversion(), "");
    EXPECT_EQ(message.changedfields(), c.changedFields);
    // Ids run without gaps in listing order: with a first id of n, the third case has n + 2.
    EXPECT_EQ(message.id(), first.operations(0).id() + static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(log_.linesStartingWith("Unknown NSFileProviderTestingOperation"),
            (std::vector<std::string>{"Unknown NSFileProviderTestingOperation: 9",
                                      "Unknown NSFileProviderTestingOperationSide: 5"}));

  // The same pending work listed again keeps its ids; a new operation gets the next one.
  operations.push_back(fileOp("new-one"));
  testing().setOperations(domain_.name(), operations);
  const auto second = list();
  ASSERT_EQ(second.operations_size(), first.operations_size() + 1);
  for (int i = 0; i < first.operations_size(); ++i) {
    EXPECT_EQ(second.operations(i).id(), first.operations(i).id());
  }
  // Only a larger id is demanded here, not the one directly after.
  EXPECT_GT(second.operations(first.operations_size()).id(),
            first.operations(first.operations_size() - 1).id());
}

TEST_F(TestingOperationHandlersTest, RunReportsFailuresAndOffersRetryableOnesAgain) {
  // No outcome is scripted for this one, so it succeeds, and a success adds nothing to the
  // results.
  const Op ok = fileOp("ok");
  const Op missing = fileOp("missing");
  const Op broken = fileOp("broken");
  const Op flaky = fileOp("flaky", Op::modification);
  testing().setOperations(domain_.name(), {ok, missing, broken, flaky});
  testing().setRunOutcome(
      domain_.name(), missing,
      FileProviderTestingRunOutcome::fails(std::make_exception_ptr(
          platform::CocoaError(platform::CocoaError::fileNoSuchFile, "The file does not exist."))));
  testing().setRunOutcome(domain_.name(), broken,
                          FileProviderTestingRunOutcome::fails(std::make_exception_ptr(
                              std::runtime_error("trevolan.FileTreeError.orphanedItem"))));
  // Of the three failures, this is the one expected to be offered again. The missing file and the
  // plain runtime_error are reported as final.
  testing().setRunOutcome(
      domain_.name(), flaky,
      FileProviderTestingRunOutcome::fails(std::make_exception_ptr(platform::FileProviderError(
          platform::FileProviderError::serverUnreachable, "The server is unreachable"))));
  std::vector<std::int64_t> listed;
  const auto all = list();
  for (const auto& op : all.operations()) listed.push_back(op.id());
  ASSERT_EQ(listed.size(), 4u);
  // Lies 1000 above the largest listed id, so it cannot match an operation.
  const std::int64_t neverListed = *std::max_element(listed.begin(), listed.end()) + 1000;

  // Drops what the listing logged, so the comparisons below see just the run's lines.
  log_.clear();
  const auto reply = run({listed[0], listed[1], listed[2], listed[3], listed[0], neverListed});
  std::vector<std::pair<std::string, bool>> outcomes;
  for (const auto& result : reply.results()) outcomes.emplace_back(result.error(), result.retry());
  // Sorted so that the check does not depend on the order in which operations finish. Uppercase
  // sorts before lowercase, which puts the "trevolan" text last.
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<std::pair<std::string, bool>>{
                          {"The file does not exist.", false},
                          {"The server is unreachable", true},
                          {"trevolan.FileTreeError.orphanedItem", false}}));
  for (const auto& result : reply.results()) {
    if (result.retry()) {
      // The key is the operation's description, which lets a client match a retryable failure to
      // its operation although the new id differs from the old one.
      EXPECT_EQ(result.key(), flaky.description());
    }
  }
  ASSERT_EQ(reply.retryids_size(), 1);
  const auto retryId = reply.retryids(0);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), retryId), 0) << "a fresh id";
  // The repeated id and the unknown one run nothing.
  EXPECT_EQ(testing().runs(domain_.name()).size(), 4u);
  // Ids are used up as they are looked up: the second listed[0] is reported as not found just like
  // an id that never existed, and the rest of the call goes on.
  EXPECT_EQ(
      log_.linesStartingWith("Testing operation with id "),
      (std::vector<std::string>{
          "Testing operation with id " + std::to_string(listed[0]) + " not found. Ignoring.",
          "Testing operation with id " + std::to_string(neverListed) + " not found. Ignoring."}));
  // Six ids were sent and four operations run. The flag is true because flaky is a modification;
  // the others are content fetches.
  EXPECT_EQ(log_.linesStartingWith("Running "),
            std::vector<std::string>{"Running 4 testing operations. hasModification=true"});

  // The retry id runs the operation again; the ids collected before are gone.
  testing().setRunOutcome(domain_.name(), flaky, FileProviderTestingRunOutcome::succeeds());
  // listed[3] is flaky's old id and listed[1] that of a final failure. Neither runs again, so the
  // count of runs goes from 4 to 5.
  const auto again = run({retryId, listed[1], listed[3]});
  EXPECT_EQ(again.results_size(), 0);
  EXPECT_EQ(again.retryids_size(), 0);
  EXPECT_EQ(testing().runs(domain_.name()).size(), 5u);
  EXPECT_EQ(testing().runs(domain_.name()).back(), flaky);
}

TEST_F(TestingOperationHandlersTest, IdsNeverListedRunNothing) {
  // Unknown ids are skipped without failing the call, and with nothing left to run, no run is
  // started, as the missing "Running " line shows.
  const auto reply = run({-1, 1LL << 40});
  EXPECT_EQ(reply.results_size(), 0);
  EXPECT_EQ(reply.retryids_size(), 0);
  EXPECT_TRUE(testing().runs(domain_.name()).empty());
  EXPECT_EQ(log_.count("Running "), 0u);
}

TEST_F(TestingOperationHandlersTest, AFailedRunOffersEveryOperationAgain) {
  const Op refused = fileOp("refused");
  const Op fine = fileOp("fine");
  testing().setOperations(domain_.name(), {refused, fine});
  // This outcome fails the run as a whole instead of one operation, so there is no result to
  // report for either of them.
  testing().setRunOutcome(
      domain_.name(), refused,
      FileProviderTestingRunOutcome::failsWholeCall(
          std::make_exception_ptr(platform::FileProviderError(
              platform::FileProviderError::providerNotFound, "The testing mode is off"))));
  const auto listed = list();
  ASSERT_EQ(listed.operations_size(), 2);
  const auto reply = run({listed.operations(0).id(), listed.operations(1).id()});
  EXPECT_EQ(reply.results_size(), 0);
  // Both come back, including the one without a scripted failure, because a failed run does not
  // tell which operations were done.
  ASSERT_EQ(reply.retryids_size(), 2);
  // New ids continue above the listed ones, so a retry id cannot be mistaken for one already used.
  EXPECT_GT(reply.retryids(0), listed.operations(1).id());
  EXPECT_EQ(log_.linesStartingWith("Error running testing operations: "),
            std::vector<std::string>{"Error running testing operations: The testing mode is off"});

  // The ids offered again run.
  testing().setRunOutcome(domain_.name(), refused, FileProviderTestingRunOutcome::succeeds());
  const auto retried = run({reply.retryids(0), reply.retryids(1)});
  EXPECT_EQ(retried.results_size(), 0);
  EXPECT_EQ(retried.retryids_size(), 0);
}

TEST_F(TestingOperationHandlersTest, FailuresOfTheWholeCall) {
  const std::string listMethod = "/Stelvo/ListAvailableTestingOperations";
  const std::string runMethod = "/Stelvo/RunTestingOperations";
  TestingOperations listed;
  RunTestingOperationsResults ran;
  expectFailure(server_.callPath(listMethod, ListAvailableTestingOperationsParams(), &listed),
                "Domain not specified");
  expectFailure(server_.callPath(runMethod, RunTestingOperationsParams(), &ran),
                "Domain not specified");

  // The id is what has no manager; the name is set because the error message quotes it.
  Domain unknown;
  unknown.set_id("unknown-id");
  unknown.set_name("app#7");
  ListAvailableTestingOperationsParams listRequest;
  *listRequest.mutable_domain() = unknown;
  expectFailure(server_.callPath(listMethod, listRequest, &listed),
                "Could not get manager for domain app#7");
  RunTestingOperationsParams runRequest;
  *runRequest.mutable_domain() = unknown;
  expectFailure(server_.callPath(runMethod, runRequest, &ran),
                "Could not get manager for domain app#7");

  // Scripted for the known domain, so the request gets past the manager lookup and fails in the
  // listing itself. The error's own text then becomes the status message.
  testing().failListing(domain_.name(),
                        platform::FileProviderError(platform::FileProviderError::providerNotFound,
                                                    "Testing mode is not enabled"));
  // Cleared before reuse, so nothing of the unknown domain stays in the request.
  listRequest = {};
  *listRequest.mutable_domain() = domain_;
  expectFailure(server_.callPath(listMethod, listRequest, &listed), "Testing mode is not enabled");
}

TEST_F(TestingOperationHandlersTest, AFourthCallOfOneDomainWaitsForASlot) {
  // One operation for each run, since an id can be run only once.
  testing().setOperations(domain_.name(), {fileOp("a"), fileOp("b"), fileOp("c")});
  const auto listed = list();
  ASSERT_EQ(listed.operations_size(), 3);
  // Set before the runs start, so that none of them can finish early and free its slot.
  testing().holdRuns(domain_.name());
  std::vector<std::future<RunTestingOperationsResults>> runs;
  for (const auto& op : listed.operations()) {
    // The id is copied into the lambda, as the loop variable is gone by the time the thread may
    // run. The async policy makes the three calls overlap.
    runs.push_back(std::async(std::launch::async, [this, id = op.id()] { return run({id}); }));
  }
  // The runs reach the hold on their own threads, so this polls for up to 5 s. The fourth call
  // proves something only once the three slots are taken.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (testing().heldRuns(domain_.name()) < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(testing().heldRuns(domain_.name()), 3u);
  const auto listingsBefore = testing().listRequests(domain_.name());
  auto fourth = std::async(std::launch::async, [this] { return list(); });
  // A listing shares the slots with the runs. It is still waiting after 100 ms, and the unchanged
  // request count shows that it has not reached the registry.
  EXPECT_EQ(fourth.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(testing().listRequests(domain_.name()), listingsBefore);

  testing().releaseRuns(domain_.name());
  // get() waits for each released run, and an empty result list means that its operation
  // succeeded.
  for (auto& running : runs) EXPECT_EQ(running.get().results_size(), 0);
  // It got the slot of a finished run: that run's operation is gone.
  EXPECT_LE(fourth.get().operations_size(), 2);
  // Exactly one more, so the waiting call was carried out once and not repeated.
  EXPECT_EQ(testing().listRequests(domain_.name()), listingsBefore + 1);
}

}  // namespace
}  // namespace vx
