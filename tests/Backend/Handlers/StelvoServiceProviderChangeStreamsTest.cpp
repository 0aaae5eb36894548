#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Backend/Service/RefreshDirWatchers.h"
#include "Backend/Service/Service.h"
#include "Backend/Service/SyncChangeEventDetails.h"
#include "Platform/Executors.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

using SyncStream = test::ClientStream<GetSyncChangeNotificationsResult>;
using DirsStream = test::ClientStream<RefreshedDirsResult>;

Domain domainWithId(const std::string& id) {
  Domain domain;
  domain.set_id(id);
  domain.set_name("name of " + id);
  return domain;
}

EventDetails event(const std::string& id, std::optional<std::string> path) {
  return EventDetails{id, "1700000000", std::move(path), std::nullopt};
}

// (eventId, path) of each event of the message.
std::vector<std::pair<std::string, std::string>> entries(
    const GetSyncChangeNotificationsResult& message) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& change : message.events()) out.emplace_back(change.eventid(), change.path());
  return out;
}

void addSyncChange(const Domain& domain, std::optional<EventDetails> details) {
  boost::asio::co_spawn(platform::poolExecutor(),
                        Service::addSyncChangeEvent(domain, std::move(details)),
                        boost::asio::use_future)
      .get();
}

// Waits until `done` holds, for at most a few seconds.
template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class ChangeStreamsTest : public ::testing::Test {
 protected:
  SyncStream syncStream(const std::optional<Domain>& domain) {
    GetSyncChangeNotificationsParams request;
    if (domain) *request.mutable_domain() = *domain;
    return SyncStream(
        [&](grpc::ClientContext& c) { return stub_->GetSyncChangeNotifications(&c, request); });
  }
  std::unique_ptr<DirsStream> dirsStream(const std::optional<Domain>& domain) {
    GetRefreshedDirsParams request;
    if (domain) *request.mutable_domain() = *domain;
    return std::make_unique<DirsStream>(
        [&](grpc::ClientContext& c) { return stub_->GetRefreshedDirs(&c, request); });
  }

  testing::LogLinesCapture log_;
  test::DispatchServer server_;
  std::unique_ptr<Stelvo::Stub> stub_ = server_.stub();
};

TEST_F(ChangeStreamsTest, PendingEventsArriveInOneMessageInOrderAndEachWakeUpSendsOneMessage) {
  const Domain domain = domainWithId("sync-pending");
  addSyncChange(domain, event("LOCK_FILE", "/a"));
  addSyncChange(domain, event("UNLOCK_FILE", std::nullopt));
  addSyncChange(domain, event("LOCK_FILE", "/c"));

  auto first = syncStream(domain);
  auto batch = first.next();
  ASSERT_TRUE(batch);
  EXPECT_EQ(entries(*batch), (std::vector<std::pair<std::string, std::string>>{
                                 {"LOCK_FILE", "/a"}, {"UNLOCK_FILE", ""}, {"LOCK_FILE", "/c"}}));

  auto second = syncStream(domain);
  auto empty = second.next();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->events_size(), 0);

  // A wake-up without an event reaches both subscribers as one empty message;
  // an event reaches exactly one of them.
  addSyncChange(domain, std::nullopt);
  for (auto* stream : {&first, &second}) {
    auto woken = stream->next();
    ASSERT_TRUE(woken);
    EXPECT_EQ(woken->events_size(), 0);
  }
  addSyncChange(domain, event("LOCK_FILE", "/d"));
  auto one = first.next();
  auto other = second.next();
  ASSERT_TRUE(one && other);
  EXPECT_EQ(one->events_size() + other->events_size(), 1);
}

TEST_F(ChangeStreamsTest, SyncChangesWithoutDomainEndAtOnce) {
  auto stream = syncStream(std::nullopt);
  const grpc::Status status = stream.finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Domain not specified");
}

TEST_F(ChangeStreamsTest, BrokenSubscriberLosesTheNextBatchAndEndsAtTheWakeUpAfter) {
  const Domain domain = domainWithId("sync-broken");
  auto stream = syncStream(domain);
  ASSERT_TRUE(stream.next());
  stream.cancel();
  EXPECT_FALSE(stream.next());

  // The client's cancel reaches the server some time after the client has
  // stopped reading; a write before that still goes out. Each pass takes the
  // event it sends, whether the write fails or not.
  bool failed = false;
  for (int attempt = 0; attempt < 100 && !failed; ++attempt) {
    addSyncChange(domain, event("LOCK_FILE", "/lost"));
    for (int i = 0; i < 10 && !failed; ++i) {
      failed = log_.count("Error sending sync change notification: ") == 1;
      if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_TRUE(failed);
  EXPECT_TRUE(SyncChangeEventDetails::shared().events(domain.id()).empty())
      << "the failed pass took the event";

  // The wake-up after the failed pass ends the stream's task: it takes no more.
  addSyncChange(domain, std::nullopt);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  addSyncChange(domain, event("LOCK_FILE", "/kept"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(SyncChangeEventDetails::shared().events(domain.id()).size(), 1u);
  SyncChangeEventDetails::shared().takeEvents(domain.id());
}

TEST_F(ChangeStreamsTest, RefreshedDirsReachEverySubscriberOfTheDomainAndAGoneOneIsRemoved) {
  const Domain domain = domainWithId("dirs-domain");
  auto first = dirsStream(domain);
  auto second = dirsStream(domain);
  auto other = dirsStream(domainWithId("dirs-other"));
  auto none = dirsStream(std::nullopt);
  // Registration happens in each stream's task.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  RefreshDirWatchers::shared().deliver(domain.id(), "/r/a");
  RefreshDirWatchers::shared().deliver("", "/r/none");
  for (auto* stream : {first.get(), second.get()}) {
    auto message = stream->next();
    ASSERT_TRUE(message);
    EXPECT_EQ(std::vector<std::string>(message->dirs().begin(), message->dirs().end()),
              std::vector<std::string>{"/r/a"});
  }
  auto forNone = none->next();
  ASSERT_TRUE(forNone);
  EXPECT_EQ(forNone->dirs(0), "/r/none");

  first->cancel();
  EXPECT_FALSE(first->next());
  // The cancelled call ended at once; its watcher goes at the next signal,
  // whose send fails, and the other subscriber keeps receiving.
  RefreshDirWatchers::shared().deliver(domain.id(), "/r/b");
  auto still = second->next();
  ASSERT_TRUE(still);
  EXPECT_EQ(still->dirs(0), "/r/b");
  RefreshDirWatchers::shared().deliver(domain.id(), "/r/c");
  ASSERT_TRUE(second->next());
  RefreshDirWatchers::shared().deliver("dirs-other", "/r/x");
  auto forOther = other->next();
  ASSERT_TRUE(forOther);
  EXPECT_EQ(forOther->dirs(0), "/r/x") << "nothing of another domain came before";
}

// Each signal is a message of its own. A subscriber that has stopped reading
// gets, once it reads again, a burst that fits its backlog whole and in
// order; one that falls too far behind is dropped instead of holding every
// directory signalled since.
TEST_F(ChangeStreamsTest, ARefreshedDirsSubscriberThatStopsReadingIsRemovedOnceTooFarBehind) {
  const Domain domain = domainWithId("dirs-stuck");
  auto stuck = dirsStream(domain);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  constexpr int kBurst = 200;
  for (int n = 0; n < kBurst; ++n) {
    RefreshDirWatchers::shared().deliver(domain.id(), "/r/" + std::to_string(n));
  }
  for (int n = 0; n < kBurst; ++n) {
    auto message = stuck->next();
    ASSERT_TRUE(message);
    ASSERT_EQ(message->dirs(0), "/r/" + std::to_string(n));
  }

  // 25 MiB of directories, none of them read meanwhile.
  constexpr int kFlood = 400;
  const std::string padding(64 * 1024, 'x');
  for (int n = 0; n < kFlood; ++n) {
    RefreshDirWatchers::shared().deliver(domain.id(), "/f/" + std::to_string(n) + padding);
  }
  int received = 0;
  while (stuck->next()) ++received;
  const grpc::Status status = stuck->finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Watcher removed");
  EXPECT_LT(received, kFlood);
}

}  // namespace
}  // namespace vx
