/*
 * Sends JSON frames from a test endpoint into a domain's push channel and reads what a
 * GetSyncChangeNotifications stream delivers. The channel and the dispatch server share one
 * process, so an event goes from the endpoint through the channel and the service to the stream.
 * The stream is opened and read once before the channel starts, so a reader is in place when the
 * first frame is pushed.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Push/PushChannelFixture.h"

namespace vx {
namespace {

using SyncStream = test::ClientStream<GetSyncChangeNotificationsResult>;

// A domain's push channel with the process's own hand-off, followed by a
// sync-change stream on the dispatch server.
class PushToSyncChangeStreamTest : public testing::PushChannelFixture {
 protected:
  void SetUp() override {
    PushChannelFixture::SetUp();
    handToService();
  }
  void TearDown() override {
    dispatch_.stop();
    PushChannelFixture::TearDown();
  }

  // Both values are pasted in unescaped, so a quote or backslash in either would break the JSON.
  // The timestamp is the same for every event, so it gives no order.
  static std::string eventText(const std::string& id, const std::string& path) {
    return R"({"data":{"event":{"event_id":")" + id + R"(","event_timestamp":"21","path":")" +
           path + R"("}}})";
  }

  test::DispatchServer dispatch_;
};

TEST_F(PushToSyncChangeStreamTest, LockEventsOfThePushChannelReachTheDomainsStream) {
  GetSyncChangeNotificationsParams request;
  *request.mutable_domain() = domain_;
  const auto stub = dispatch_.stub();
  SyncStream stream(
      [&](grpc::ClientContext& c) { return stub->GetSyncChangeNotifications(&c, request); });
  auto opening = stream.next();
  ASSERT_TRUE(opening);

  startChannel(domain_);
  ASSERT_TRUE(endpoint_.waitForAuthentication(0));
  endpoint_.pushText(eventText("LOCK_FILE", "/team/a.txt"));
  // A non-lock event between the two lock events; it must not appear in the result.
  endpoint_.pushText(eventText("SHARE_CHANGED", "/team"));
  endpoint_.pushText(eventText("UNLOCK_FILE", "/team/a.txt"));

  // Every hand-off (and the channel's own news) wakes the stream; the lock
  // events arrive once each, in order.
  std::vector<std::pair<std::string, std::string>> received;
  // A wake-up may carry no events, so the loop counts messages and events separately: it ends at
  // two events or after ten messages.
  for (int wakeUps = 0; wakeUps < 10 && received.size() < 2; ++wakeUps) {
    auto message = stream.next();
    ASSERT_TRUE(message);
    for (const auto& change : message->events()) {
      received.emplace_back(change.eventid(), change.path());
    }
  }
  EXPECT_EQ(received, (std::vector<std::pair<std::string, std::string>>{
                          {"LOCK_FILE", "/team/a.txt"}, {"UNLOCK_FILE", "/team/a.txt"}}));
}

}  // namespace
}  // namespace vx
