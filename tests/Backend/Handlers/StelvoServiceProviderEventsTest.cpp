#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/UiEventHolder.h"
#include "tests/Backend/Handlers/DispatchServer.h"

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
