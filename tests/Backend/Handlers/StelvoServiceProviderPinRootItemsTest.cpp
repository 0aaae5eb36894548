/*
 * Sends pinned-root requests to a dispatch server in the same process and checks the outcome in
 * three places: the replies and streams, the shared PinRootItemsHolder, and the calls recorded by
 * a fake extension. Lists go in through store() and come back through streams from openStream(),
 * while single pins and the unpin of all roots end up at the fake, where pins() reads them. The
 * backend reaches the fake through the domain's SOCKET setting, so that setting has to be saved
 * before a call that needs the extension.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/PinRootItemsHolder.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Backend/Service/Service.h"
#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"
#include "tests/fixtures/BackendChild.h"
#include "tests/fixtures/FakeRpcProviderServer.h"

namespace vx {
namespace {

using Methods = std::vector<std::string>;
using Identifiers = std::vector<std::string>;

// Everything but the identifier is fixed or derived from it ("a" gets the path "/a"), so two calls
// with the same identifiers build equal messages. The byte comparison in the stream test relies on
// that.
PinRootItems itemsOf(const Identifiers& identifiers) {
  PinRootItems items;
  for (const auto& identifier : identifiers) {
    auto* item = items.add_pinneditems();
    item->set_identifier(identifier);
    item->set_relpath("/" + identifier);
    item->set_size(7);
    item->set_itemtype(PinRootItem::DIR);
  }
  return items;
}

Identifiers identifiersOf(const PinRootItems& items) {
  Identifiers identifiers;
  for (const auto& item : items.pinneditems()) identifiers.push_back(item.identifier());
  return identifiers;
}

// The pinned-root methods on the in-process dispatch server over a fresh
// store holding one domain whose extension is the fake. The holder outlives
// each test, so every test uses domain ids of its own.
class PinRootItemsHandlersTest : public testing::ServiceStoreFixture {
 protected:
  void SetUp() override {
    ServiceStoreFixture::SetUp();
    ServerEventLoopGroup::start();
    domain_ = addDomain("pins#1-1", false);
    provider_ = std::make_unique<testing::FakeRpcProviderServer>(container_ / "provider-1");
    // The fake listens on a socket below this test's own container, and the saved setting is what
    // points the backend at it. Without it the pin calls would have no extension to reach.
    run(Service::saveSettings(domain_,
                              {setting(Setting::SOCKET, provider_->socketPath().string())}));
  }
  void TearDown() override {
    // Taken down from the outside in: first the server whose handlers use the provider and the
    // store, then the provider, then the store itself.
    server_.stop();
    provider_.reset();
    ServiceStoreFixture::TearDown();
  }

  grpc::Status call(const std::string& method, const google::protobuf::Message& request,
                    google::protobuf::Message* reply = nullptr) {
    // Callers that care only about the status pass no reply, and an EmptyResult local to this call
    // receives the answer instead.
    EmptyResult empty;
    return server_.callPath("/Stelvo/" + method, request, reply ? reply : &empty);
  }
  static Domain domainWithId(const std::string& id) {
    Domain domain;
    domain.set_id(id);
    return domain;
  }
  grpc::Status store(const std::string& domainId, const std::optional<Identifiers>& identifiers) {
    SetPinRootItemsParams request;
    *request.mutable_domain() = domainWithId(domainId);
    // With nullopt the field stays unset, whereas an empty vector would set it to a message
    // without items. The stream test uses the unset form to empty a list.
    if (identifiers) *request.mutable_pinneditems() = itemsOf(*identifiers);
    return call("SetPinRootItems", request);
  }
  std::unique_ptr<test::ClientStream<PinRootItems>> openStream(
      const std::optional<std::string>& domainId) {
    // The callable below keeps its own share of the stub and its own copy of the request, so both
    // outlive this function for as long as the stream holds the callable.
    auto stub = std::shared_ptr<Stelvo::Stub>(server_.stub());
    GetPinRootItemsParams request;
    if (domainId) *request.mutable_domain() = domainWithId(*domainId);
    return std::make_unique<test::ClientStream<PinRootItems>>(
        [stub, request](grpc::ClientContext& context) {
          return stub->GetPinRootItems(&context, request);
        });
  }
  // Picks the Pin calls out of the record, because the fake also records the Version handshake
  // that comes before them.
  std::vector<PinParams> pins() const {
    std::vector<PinParams> sent;
    for (const auto& recorded : provider_->calls()) {
      if (recorded.method == "Pin") sent.push_back(recorded.requestAs<PinParams>());
    }
    return sent;
  }

  test::DispatchServer server_;
  Domain domain_;
  std::unique_ptr<testing::FakeRpcProviderServer> provider_;
};

TEST_F(PinRootItemsHandlersTest, StreamSendsTheStoredListAtOnceAndAfterEveryStore) {
  auto stream = openStream("pins-stream");
  auto first = stream->next();
  ASSERT_TRUE(first);
  // Nothing was stored under this id yet, and the stream still sends a message at once, with an
  // empty list, instead of staying silent until the first store.
  EXPECT_EQ(identifiersOf(*first), Identifiers{});

  ASSERT_TRUE(store("pins-stream", Identifiers{"a", "b"}).ok());
  auto second = stream->next();
  ASSERT_TRUE(second);
  // The extra parentheses keep the comma inside the braces from being read as one between macro
  // arguments.
  EXPECT_EQ(identifiersOf(*second), (Identifiers{"a", "b"}));
  // Stored and sent unchanged.
  EXPECT_EQ(second->SerializeAsString(), itemsOf({"a", "b"}).SerializeAsString());

  // A store without items empties the list.
  ASSERT_TRUE(store("pins-stream", std::nullopt).ok());
  auto third = stream->next();
  ASSERT_TRUE(third);
  EXPECT_EQ(identifiersOf(*third), Identifiers{});
  EXPECT_EQ(identifiersOf(PinRootItemsHolder::shared().pinRootItems("pins-stream")), Identifiers{});

  // Two quick stores: whatever merges, the last message holds the second list.
  ASSERT_TRUE(store("pins-stream", Identifiers{"c"}).ok());
  ASSERT_TRUE(store("pins-stream", Identifiers{"d", "e"}).ok());
  // The stream may send both lists or just the newer one, so the loop accepts {"c"} any number of
  // times and ends at {"d", "e"}. Any other list is reported as a failure.
  for (;;) {
    auto message = stream->next();
    ASSERT_TRUE(message);
    if (identifiersOf(*message) == Identifiers{"d", "e"}) break;
    EXPECT_EQ(identifiersOf(*message), Identifiers{"c"});
  }
}

TEST_F(PinRootItemsHandlersTest, AStoreBeforeAnyStreamIsSentWhenOneOpens) {
  ASSERT_TRUE(store("pins-early", Identifiers{"x"}).ok());
  auto stream = openStream("pins-early");
  auto first = stream->next();
  ASSERT_TRUE(first);
  EXPECT_EQ(identifiersOf(*first), Identifiers{"x"});
  // Other domains' stores do not reach it; its own do.
  ASSERT_TRUE(store("pins-elsewhere", Identifiers{"y"}).ok());
  ASSERT_TRUE(store("pins-early", Identifiers{"z"}).ok());
  // The store for the other domain came first, so if it leaked into this stream, {"y"} would be
  // read here or hide the expected {"z"}.
  auto next = stream->next();
  ASSERT_TRUE(next);
  EXPECT_EQ(identifiersOf(*next), Identifiers{"z"});
}

// A gone client's task stays parked; the next store's send fails, and the one
// after it ends the stream: a third store logs nothing more.
TEST_F(PinRootItemsHandlersTest, StreamOfAGoneClientEndsAtTheStoreAfterTheFailedSend) {
  auto gone = openStream("pins-gone");
  ASSERT_TRUE(gone->next());
  gone->cancel();
  EXPECT_EQ(gone->finish().error_code(), grpc::StatusCode::CANCELLED);
  // A second stream on the same domain shows when a store has been sent out, which the cancelled
  // stream can no longer show.
  auto live = openStream("pins-gone");
  ASSERT_TRUE(live->next());
  for (const char* identifier : {"a", "b", "c"}) {
    ASSERT_TRUE(store("pins-gone", Identifiers{identifier}).ok());
    // Waiting for the live stream to deliver this identifier before the next store keeps the three
    // stores apart. Stored back to back, they could merge into fewer wake-ups.
    for (;;) {
      auto message = live->next();
      ASSERT_TRUE(message);
      if (identifiersOf(*message) == Identifiers{identifier}) break;
    }
  }
  // The failed send happens in the server's own task, so its log line may come after the live
  // stream's message and has to be waited for. The upper bound of two lies below the three stores:
  // a stream that failed at each of them would log three lines.
  EXPECT_TRUE(test::eventually([&] { return log_.count("Error pinned items: ") >= 1; }));
  EXPECT_LE(log_.count("Error pinned items: "), 2u);
}

// Message is abstract, so the cases hold it by pointer. The pointers are shared ones because
// filling a vector from a braced list copies its elements.
struct NoDomainCase {
  const char* method;
  std::shared_ptr<google::protobuf::Message> request;
  std::shared_ptr<google::protobuf::Message> reply;
};

TEST_F(PinRootItemsHandlersTest, EveryMethodWithoutADomainFailsAndTouchesNothing) {
  const std::vector<NoDomainCase> cases = {
      {"SetPinRootItems", std::make_shared<SetPinRootItemsParams>(),
       std::make_shared<EmptyResult>()},
      {"SetPinRootItem", std::make_shared<SetPinRootItemParams>(), std::make_shared<EmptyResult>()},
      {"SignalUnpinAllItems", std::make_shared<UnpinAllItemsParams>(),
       std::make_shared<UnpinAllItemsResult>()},
  };
  for (const auto& c : cases) {
    const grpc::Status status = call(c.method, *c.request, c.reply.get());
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL) << c.method;
    EXPECT_EQ(status.error_message(), "Domain not specified") << c.method;
  }
  auto stream = openStream(std::nullopt);
  // A stream has no reply to carry the refusal: the first read finds no message, and the reason
  // comes with the final status.
  EXPECT_FALSE(stream->next());
  const grpc::Status status = stream->finish();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "Domain not specified");
  EXPECT_TRUE(provider_->calls().empty());
  EXPECT_EQ(identifiersOf(PinRootItemsHolder::shared().pinRootItems("")), Identifiers{});
}

// Maps the three states a client can ask for to the single flag the extension receives. PIN gives
// true, while UNPIN and DEHYDRATE both give false and look the same to the extension.
struct PinCase {
  const char* name;
  PinState state;
  bool pinSent;
};

class SetPinRootItemTest : public PinRootItemsHandlersTest,
                           public ::testing::WithParamInterface<PinCase> {};

TEST_P(SetPinRootItemTest, SendsOnePinForTheIdentifierWithoutThePath) {
  SetPinRootItemParams request;
  *request.mutable_domain() = domain_;
  request.set_identifier("item-7");
  request.set_pin(GetParam().state);
  request.set_path("/never/sent");
  ASSERT_TRUE(call("SetPinRootItem", request).ok());
  // The exact list proves two things: the link opens with a Version handshake, and a single
  // request leads to a single Pin.
  EXPECT_EQ(provider_->methods(), (Methods{"Version", "Pin"}));
  const auto sent = pins();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].pin(), GetParam().pinSent);
  EXPECT_EQ(sent[0].paths_size(), 0);
  EXPECT_EQ(Identifiers(sent[0].identifier().begin(), sent[0].identifier().end()),
            Identifiers{"item-7"});
}

INSTANTIATE_TEST_SUITE_P(Stelvo, SetPinRootItemTest,
                         ::testing::Values(PinCase{"Pin", PIN, true},
                                           PinCase{"Unpin", UNPIN, false},
                                           PinCase{"Dehydrate", DEHYDRATE, false}),
                         [](const ::testing::TestParamInfo<PinCase>& info) {
                           return info.param.name;
                         });

TEST_F(PinRootItemsHandlersTest, SetPinRootItemHandsOnTheExtensionsStatusUnchanged) {
  // The failure is tied to the identifier "busy", so the handshake still succeeds and the status
  // comes from the Pin call itself.
  provider_->failPin("busy", grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "Item is busy"));
  SetPinRootItemParams request;
  *request.mutable_domain() = domain_;
  request.set_identifier("busy");
  request.set_pin(PIN);
  const grpc::Status status = call("SetPinRootItem", request);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(status.error_message(), "Item is busy");

  // A link that cannot open is the backend's own failure.
  provider_->stop();
  const grpc::Status unreachable = call("SetPinRootItem", request);
  EXPECT_EQ(unreachable.error_code(), grpc::StatusCode::INTERNAL);
  // With a start position of 0, rfind can match only at the beginning, so a result of 0 means the
  // message has this prefix. The rest of the text is left open and printed on failure.
  EXPECT_EQ(unreachable.error_message().rfind("UNAVAILABLE (14): ", 0), 0u)
      << unreachable.error_message();
}

TEST_F(PinRootItemsHandlersTest, UnpinAllSendsOnePinPerStoredRootInOrderWhateverTheyAnswer) {
  ASSERT_TRUE(store(domain_.id(), Identifiers{"r1", "r2", "r3"}).ok());
  // The middle root is the one that fails, so the check for "r3" below shows that the calls after
  // a failure are still made, and reply.ok() shows that the failure does not reach the client.
  provider_->failPin("r2", grpc::Status(grpc::StatusCode::ABORTED, "no"));
  UnpinAllItemsParams request;
  *request.mutable_domain() = domain_;
  UnpinAllItemsResult reply;
  ASSERT_TRUE(call("SignalUnpinAllItems", request, &reply).ok());
  EXPECT_TRUE(reply.ok());
  // Four calls are one handshake and three pins. The reply may arrive before the extension has
  // recorded them, so the record is read only after this wait.
  ASSERT_TRUE(provider_->waitForCalls(4));
  EXPECT_EQ(provider_->methods(), (Methods{"Version", "Pin", "Pin", "Pin"}));
  Identifiers unpinned;
  for (const auto& pin : pins()) {
    EXPECT_FALSE(pin.pin());
    EXPECT_EQ(pin.paths_size(), 0);
    // This has to be an ASSERT, since identifier(0) below needs an element to read.
    ASSERT_EQ(pin.identifier_size(), 1);
    unpinned.push_back(pin.identifier(0));
  }
  // Started in list order, but each call is a stream of its own: the
  // extension may take them in any order.
  std::sort(unpinned.begin(), unpinned.end());
  EXPECT_EQ(unpinned, (Identifiers{"r1", "r2", "r3"}));
  // Unpinning tells the extension but leaves the stored list as it was; emptying it takes a store
  // of its own.
  EXPECT_EQ(identifiersOf(PinRootItemsHolder::shared().pinRootItems(domain_.id())),
            (Identifiers{"r1", "r2", "r3"}));
}

TEST_F(PinRootItemsHandlersTest, UnpinAllWithNothingStoredStillHandshakes) {
  UnpinAllItemsParams request;
  *request.mutable_domain() = addDomain("pins#2-2", false);
  // The new domain shares the fake of domain_, which makes no call in this test, so the one
  // Version recorded below belongs to the new domain.
  run(Service::saveSettings(request.domain(),
                            {setting(Setting::SOCKET, provider_->socketPath().string())}));
  UnpinAllItemsResult reply;
  ASSERT_TRUE(call("SignalUnpinAllItems", request, &reply).ok());
  EXPECT_TRUE(reply.ok());
  EXPECT_EQ(provider_->methods(), Methods{"Version"});
}

}  // namespace
}  // namespace vx
