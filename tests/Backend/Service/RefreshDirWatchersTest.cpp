/*
 * Tests the process-wide registry that sends refreshed directories to the watchers of a domain.
 * Each test registers recorded streams, delivers directories and compares what every stream was
 * sent and how it ended. A watcher leaves the registry through an explicit removal or its first
 * failed send, and both end its stream with the same status. Send outcomes can be reported at once
 * or later, so removal is also tested with sends still outstanding.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Backend/Service/RefreshDirWatchers.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

std::exception_ptr sendFailure() {
  return std::make_exception_ptr(std::runtime_error("the client went away"));
}

// The stream side of one watcher: what was sent on it and how it ended. The
// watcher holds its stream, since the holder outlives every test.
class RecordedStream : public std::enable_shared_from_this<RecordedStream> {
 public:
  // Decides when and how a send is reported: `failLater` keeps the outcome back until
  // `failPendingSends` is called, which leaves the send open in the meantime.
  enum class Sends { succeed, failAtOnce, failLater };

  static std::shared_ptr<RecordedStream> make(Sends sends = Sends::succeed) {
    return std::make_shared<RecordedStream>(sends);
  }
  explicit RecordedStream(Sends sends) : sends_(sends) {}

  // Both callbacks take shared ownership of the stream. `shared_from_this` needs an existing
  // `shared_ptr`, so streams have to come from `make`.
  RefreshDirWatchers::WatcherData watcher(const std::string& domainId) {
    RefreshDirWatchers::WatcherData data;
    data.domain.set_id(domainId);
    data.callback = [self = shared_from_this()](const RefreshedDirsResult& message,
                                                RefreshDirWatchers::SendOutcome outcome) {
      self->send(message, std::move(outcome));
    };
    data.promise = [self = shared_from_this()](grpc::Status status) {
      std::lock_guard lock(self->mutex_);
      // Endings are appended, not overwritten, so a stream that was ended twice would show two of
      // them.
      self->ended_.push_back(std::move(status));
    };
    return data;
  }

  // Reports every send still outstanding as failed.
  void failPendingSends() {
    std::vector<RefreshDirWatchers::SendOutcome> pending;
    {
      std::lock_guard lock(mutex_);
      // Emptying the list under the lock means that no outcome is reported twice, and lets the
      // calls below run without the lock. A reported failure can end this stream, and its promise
      // takes the same mutex, which is not recursive.
      pending.swap(pending_);
    }
    for (auto& outcome : pending) outcome(sendFailure());
  }

  void send(const RefreshedDirsResult& message, RefreshDirWatchers::SendOutcome outcome) {
    std::unique_lock lock(mutex_);
    // Recorded before the outcome is known, so failed sends count as sent too.
    sent_.emplace_back(message.dirs().begin(), message.dirs().end());
    if (sends_ == Sends::failLater) {
      pending_.push_back(std::move(outcome));
      return;
    }
    // Released before the outcome runs, because a failure may lead straight into the promise,
    // which locks this mutex again.
    lock.unlock();
    // A null exception pointer reports success.
    outcome(sends_ == Sends::succeed ? nullptr : sendFailure());
  }

  std::vector<std::vector<std::string>> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<grpc::Status> ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }

 private:
  const Sends sends_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> sent_;
  std::vector<RefreshDirWatchers::SendOutcome> pending_;
  std::vector<grpc::Status> ended_;
};

using Dirs = std::vector<std::vector<std::string>>;

// Demands exactly one ending, so it also fails for a stream that is still open or was ended twice.
bool endedWithWatcherRemoved(const RecordedStream& stream) {
  const auto ended = stream.ended();
  return ended.size() == 1 && ended[0].error_code() == grpc::StatusCode::INTERNAL &&
         ended[0].error_message() == "Watcher removed";
}

// The holder lives for the whole process, so each test uses domain ids of its
// own; watchers registered without a domain are shared by all of them.
TEST(RefreshDirWatchersTest, DeliveryReachesExactlyTheWatchersOfTheDomainId) {
  auto& watchers = RefreshDirWatchers::shared();
  auto first = RecordedStream::make(), other = RecordedStream::make(),
       withoutDomain = RecordedStream::make(), second = RecordedStream::make();
  watchers.registerWatcher(first->watcher("delivery-1"));
  watchers.registerWatcher(other->watcher("delivery-2"));
  // The empty id is a key like any other: this watcher gets what is delivered to "", not the
  // deliveries of every domain.
  watchers.registerWatcher(withoutDomain->watcher(""));
  watchers.registerWatcher(second->watcher("delivery-1"));

  watchers.deliver("delivery-1", "/Projects/a");
  watchers.deliver("", "/b");
  // An empty directory is still a message with one element, hence {{""}} below and not an empty
  // list.
  watchers.deliver("delivery-2", "");
  watchers.deliver("delivery-3", "/nobody");

  EXPECT_EQ(first->sent(), (Dirs{{"/Projects/a"}}));
  EXPECT_EQ(second->sent(), (Dirs{{"/Projects/a"}}));
  EXPECT_EQ(withoutDomain->sent(), (Dirs{{"/b"}}));
  EXPECT_EQ(other->sent(), (Dirs{{""}}));
  for (const auto& stream : {first, other, withoutDomain, second}) {
    EXPECT_TRUE(stream->ended().empty());
  }
}

TEST(RefreshDirWatchersTest, AWatcherGoesAtItsFirstFailedSendAndItsStreamEnds) {
  const struct {
    RecordedStream::Sends sends;
    const char* domainId;
    // A send that has not failed yet leaves the watcher registered.
    std::size_t deliveriesBeforeFailure;
  } cases[] = {{RecordedStream::Sends::failAtOnce, "failing-at-once", 1},
               {RecordedStream::Sends::failLater, "failing-later", 2}};
  auto& watchers = RefreshDirWatchers::shared();
  for (const auto& [sends, domainId, deliveriesBeforeFailure] : cases) {
    auto gone = RecordedStream::make(sends), kept = RecordedStream::make();
    watchers.registerWatcher(gone->watcher(domainId));
    watchers.registerWatcher(kept->watcher(domainId));

    // `failAtOnce` loses its watcher during the first delivery. `failLater` receives two, since
    // neither send has been reported as failed yet.
    for (std::size_t i = 0; i < deliveriesBeforeFailure; ++i) watchers.deliver(domainId, "/before");
    EXPECT_EQ(gone->sent().size(), deliveriesBeforeFailure) << domainId;
    // Does nothing for `failAtOnce`. For `failLater` it reports two failures, of which only the
    // first may end the stream.
    gone->failPendingSends();
    // Polls because the removal need not be finished when the failure has been reported.
    ASSERT_TRUE(test::eventually([&] { return endedWithWatcherRemoved(*gone); })) << domainId;

    // The removed stream stays at its 1 or 2 messages, while the other watcher of the same domain
    // goes on to 2 or 3.
    watchers.deliver(domainId, "/after");
    EXPECT_EQ(gone->sent().size(), deliveriesBeforeFailure) << domainId;
    EXPECT_EQ(kept->sent().size(), deliveriesBeforeFailure + 1) << domainId;
    EXPECT_EQ(kept->sent().back(), std::vector<std::string>{"/after"}) << domainId;
    EXPECT_TRUE(kept->ended().empty()) << domainId;
  }
}

TEST(RefreshDirWatchersTest, RemovalEndsTheStreamOnceAndIdsAreNeverReused) {
  auto& watchers = RefreshDirWatchers::shared();
  auto first = RecordedStream::make(), second = RecordedStream::make(),
       third = RecordedStream::make();
  const auto firstId = watchers.registerWatcher(first->watcher("removal-1"));
  const auto secondId = watchers.registerWatcher(second->watcher("removal-2"));
  EXPECT_EQ(secondId, firstId + 1);

  const auto removed = watchers.removeWatcher(secondId);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->domain.id(), "removal-2");
  EXPECT_TRUE(endedWithWatcherRemoved(*second));
  // A second removal finds nothing and must not end the stream again, which the size check below
  // confirms; an id that was never given out behaves the same.
  EXPECT_FALSE(watchers.removeWatcher(secondId).has_value());
  EXPECT_FALSE(watchers.removeWatcher(-1).has_value());
  EXPECT_EQ(second->ended().size(), 1u);
  EXPECT_TRUE(first->ended().empty());

  // Registering for the same domain again gives a higher id, so an old id kept by someone cannot
  // remove the new watcher.
  EXPECT_GT(watchers.registerWatcher(third->watcher("removal-2")), secondId);
  watchers.deliver("removal-2", "/after");
  EXPECT_EQ(third->sent(), (Dirs{{"/after"}}));
  EXPECT_TRUE(second->sent().empty());
}

}  // namespace
}  // namespace vx
