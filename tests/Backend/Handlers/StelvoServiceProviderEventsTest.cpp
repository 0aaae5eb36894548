#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/UiEventHolder.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/fixtures/BackendChild.h"

namespace vx {
namespace {

// Each test uses domain ids of its own: the holder lives for the process.
std::string freshDomainId() {
  static int counter = 0;
  return "events-test-" + std::to_string(++counter);
}

SingleUiEvent eventFor(const std::string& domainId, SingleUiEvent::UiEventType type,
                       const std::string& filePath = {}) {
  SingleUiEvent event;
  event.set_eventtype(type);
  event.mutable_domain()->set_id(domainId);
  event.set_filepath(filePath);
  return event;
}

class EventHandlersTest : public ::testing::Test {
 protected:
  void addEvent(const SingleUiEvent& event) {
    grpc::ClientContext context;
    EmptyResult reply;
    ASSERT_TRUE(server_.stub()->AddEvent(&context, event, &reply).ok());
  }

  test::DispatchServer server_;
};

TEST_F(EventHandlersTest, BacklogArrivesNewestFirstThenEachNewEvent) {
  const std::string id = freshDomainId();
  for (const char* path : {"first", "second", "third"}) {
    addEvent(eventFor(id, SingleUiEvent::LOCKED_ON_OPEN, path));
  }
  grpc::ClientContext context;
  GetEventParams request;
  request.mutable_domain()->set_id(id);
  auto stream = server_.stub()->GetEvent(&context, request);
  std::vector<std::string> received;
  SingleUiEvent event;
  for (int i = 0; i < 3 && stream->Read(&event); ++i) received.push_back(event.filepath());
  EXPECT_EQ(received, (std::vector<std::string>{"third", "second", "first"}));

  addEvent(eventFor(id, SingleUiEvent::SYNC_STARTED, "later"));
  ASSERT_TRUE(stream->Read(&event));
  EXPECT_EQ(event.filepath(), "later");
  EXPECT_TRUE(UiEventHolder::shared().pendingEvents(id).empty()) << "each event delivered once";
  EXPECT_EQ(UiEventHolder::shared().eventDomainIds().back(), id);
  context.TryCancel();
  while (stream->Read(&event)) {
  }
  stream->Finish();
}

TEST_F(EventHandlersTest, AnAbsentDomainIsRefusedAnEmptyIdIsAccepted) {
  grpc::ClientContext refusedContext;
  auto refused = server_.stub()->GetEvent(&refusedContext, GetEventParams());
  SingleUiEvent event;
  EXPECT_FALSE(refused->Read(&event));
  const grpc::Status status = refused->Finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Domain not specified");

  grpc::ClientContext context;
  GetEventParams withEmptyId;
  withEmptyId.mutable_domain();
  auto stream = server_.stub()->GetEvent(&context, withEmptyId);
  addEvent(eventFor("", SingleUiEvent::RESTART_APP));
  ASSERT_TRUE(stream->Read(&event));
  EXPECT_EQ(event.eventtype(), SingleUiEvent::RESTART_APP);
  context.TryCancel();
  while (stream->Read(&event)) {
  }
  stream->Finish();
}

// An event whose send fails after the client left goes back on the holder,
// once, for the next stream of the domain.
TEST_F(EventHandlersTest, AnEventWhoseSendFailsWaitsForTheNextStream) {
  const std::string id = freshDomainId();
  testing::LogLinesCapture log;
  grpc::ClientContext context;
  GetEventParams request;
  request.mutable_domain()->set_id(id);
  auto stream = server_.stub()->GetEvent(&context, request);
  addEvent(eventFor(id, SingleUiEvent::SYNC_STARTED, "seen"));
  SingleUiEvent event;
  ASSERT_TRUE(stream->Read(&event));
  context.TryCancel();
  while (stream->Read(&event)) {
  }
  stream->Finish();

  // The server learns of the cancel on its own time: until then a send may
  // still go out, so events keep coming until one stays on the holder.
  // What the holder keeps is read at the moment it is seen: a stream that has
  // not yet learnt of the cancel may take the event off again to send it, and
  // puts it back when that send fails.
  int sent = 0;
  std::vector<SingleUiEvent> pending;
  ASSERT_TRUE(test::eventually([&] {
    addEvent(eventFor(id, SingleUiEvent::SYNC_STOPPED, "after-" + std::to_string(++sent)));
    pending = UiEventHolder::shared().pendingEvents(id);
    return !pending.empty();
  }));
  // Each refused send put its event back once and said so once; a stream
  // that learnt of the cancel first ends at its wake-up and leaves the event
  // where it is. Either way nothing is lost and nothing is sent twice.
  EXPECT_LE(log.count("Error sending UI events id="), pending.size());
  for (const auto& kept : pending) {
    EXPECT_TRUE(kept.filepath().starts_with("after-")) << kept.filepath();
  }

  // A deadline, so that an event the holder lost fails the test instead of
  // leaving the next stream waiting.
  grpc::ClientContext nextContext;
  nextContext.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  auto next = server_.stub()->GetEvent(&nextContext, request);
  ASSERT_TRUE(next->Read(&event));
  EXPECT_EQ(event.filepath(), pending.back().filepath());
  nextContext.TryCancel();
  while (next->Read(&event)) {
  }
  next->Finish();
}

TEST_F(EventHandlersTest, AddEventTakesAnyContentAndDropsAnEventWithoutDomain) {
  SingleUiEvent noDomain;
  noDomain.set_eventtype(SingleUiEvent::CONFLICT);
  addEvent(noDomain);
  SingleUiEvent unknownType = eventFor(freshDomainId(), SingleUiEvent::UNSPECIFIED);
  unknownType.set_eventtype(static_cast<SingleUiEvent::UiEventType>(99));
  addEvent(unknownType);
  EXPECT_EQ(UiEventHolder::shared().pendingEvents(unknownType.domain().id()).size(), 1u);
}

TEST(EventLogTextTest, LeavesOutTheTwoFactorToken) {
  SingleUiEvent event = eventFor("d", SingleUiEvent::SHOW_2FA_WINDOW);
  event.set_token2fa("secret-token");
  const std::string text = StelvoServiceProvider::eventLogText(event);
  EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
  EXPECT_NE(text.find("SHOW_2FA_WINDOW"), std::string::npos) << text;
}

}  // namespace
}  // namespace vx
