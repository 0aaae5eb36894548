/*
 * Exercises the transfer calls of the Stelvo service from the client's side: adding, updating,
 * canceling and removing transfers, and the streams that report a domain's list. Unary calls go
 * through call(), which builds the method path for the in-process server, while streams open
 * through the generated stub. A stream is expected to send its domain's current list first and
 * another message after a change, even one made in another domain. Reads through next() must
 * therefore keep step with the changes, or a later expectation meets an older message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"

namespace vx {
namespace {

using TransfersStream = test::ClientStream<RpcTransfers>;

Domain domainWithId(const std::string& id) {
  Domain domain;
  domain.set_id(id);
  return domain;
}

// (id, del) of every record of the message, in order.
std::vector<std::pair<std::int64_t, bool>> ids(const RpcTransfers& message) {
  std::vector<std::pair<std::int64_t, bool>> out;
  for (const auto& t : message.transfers()) out.emplace_back(t.id(), t.del());
  return out;
}

class TransfersHandlersTest : public ::testing::Test {
 protected:
  // Without a domain the request's field stays unset, which is how the missing-domain case is
  // made. The lambda holds the local request by reference, so it may be called only before this
  // method returns.
  std::unique_ptr<TransfersStream> stream(const std::optional<Domain>& domain) {
    GetTransfersStreamParams request;
    if (domain) *request.mutable_domain() = *domain;
    return std::make_unique<TransfersStream>(
        [&](grpc::ClientContext& c) { return stub_->GetTransfersStream(&c, request); });
  }
  // An ended stream yields an empty message, which looks just like an empty list; the recorded
  // failure is what tells the two apart.
  RpcTransfers next(TransfersStream& s) {
    auto message = s.next();
    EXPECT_TRUE(message) << "the stream ended";
    return message.value_or(RpcTransfers());
  }
  std::int64_t add(const Domain& domain, const std::string& relPath) {
    AddTransferParams request;
    *request.mutable_domain() = domain;
    request.set_transfertype(UPLOAD);
    request.set_relpath(relPath);
    request.set_totalunitcount(100);
    request.set_cancancel(true);
    AddTransferResult reply;
    const grpc::Status status = call("AddTransfer", request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return reply.id();
  }
  grpc::Status call(const std::string& method, const google::protobuf::Message& request,
                    google::protobuf::Message* reply = nullptr) {
    EmptyResult empty;
    return server_.callPath("/Stelvo/" + method, request, reply ? reply : &empty);
  }
  // One number fills both counts, so update(id, 0) sends a total of 0 as well and overwrites the
  // 100 that add() stored.
  grpc::Status update(std::int64_t id, std::int64_t completed, UpdateTransferResult* reply) {
    UpdateTransferParams request;
    request.set_id(id);
    request.set_completedunitcount(completed);
    request.set_totalunitcount(completed);
    return call("UpdateTransfer", request, reply);
  }
  grpc::Status remove(std::int64_t id) {
    RemoveTransferParams request;
    request.set_id(id);
    return call("RemoveTransfer", request);
  }
  grpc::Status cancel(std::int64_t id) {
    CancelTransferParams request;
    request.set_id(id);
    return call("CancelTransfer", request);
  }

  test::DispatchServer server_;
  // Made from server_, so it has to be declared after it.
  std::unique_ptr<Stelvo::Stub> stub_ = server_.stub();
};

// ctest runs each test in a process of its own, so this one sees the
// process's first transfer.
TEST_F(TransfersHandlersTest, IdsCountAcrossDomainsAndARemovalShowsOnceAsAMarker) {
  const Domain mine = domainWithId("t-mine");
  auto watching = stream(mine);
  auto other = stream(domainWithId("t-other"));
  EXPECT_TRUE(ids(next(*watching)).empty());
  EXPECT_TRUE(ids(next(*other)).empty());

  EXPECT_EQ(add(mine, "a.txt"), 0);
  const auto added = next(*watching);
  ASSERT_EQ(added.transfers_size(), 1);
  EXPECT_EQ(added.transfers(0).relpath(), "a.txt");
  EXPECT_EQ(added.transfers(0).transfertype(), UPLOAD);
  EXPECT_EQ(added.transfers(0).completedunitcount(), 0);
  EXPECT_FALSE(added.transfers(0).del());
  EXPECT_TRUE(ids(next(*other)).empty()) << "another domain's change resends its own list";

  // The ids come from one counter for both domains: this is the first transfer of t-other, yet it
  // gets 1 because t-mine took 0.
  EXPECT_EQ(add(domainWithId("t-other"), "b.txt"), 1);
  EXPECT_EQ(ids(next(*watching)), (std::vector<std::pair<std::int64_t, bool>>{{0, false}}));
  EXPECT_EQ(ids(next(*other)), (std::vector<std::pair<std::int64_t, bool>>{{1, false}}));

  ASSERT_TRUE(remove(0).ok());
  const auto removed = next(*watching);
  ASSERT_EQ(removed.transfers_size(), 1);
  // Comparing serialized bytes covers the fields not named here: a leftover relpath "a.txt" or
  // total of 100 would make the marker differ.
  RpcTransfer delAlone;
  delAlone.set_del(true);
  EXPECT_EQ(removed.transfers(0).SerializeAsString(), delAlone.SerializeAsString())
      << "id 0's marker is del alone";
  next(*other);

  // The marker came once; unknown ids are no error and wake every stream.
  ASSERT_TRUE(remove(99).ok());
  EXPECT_TRUE(ids(next(*watching)).empty());
}

TEST_F(TransfersHandlersTest, CancelSendsNothingAndTheNextUpdateAnswersCanceled) {
  const Domain domain = domainWithId("t-cancel");
  const auto id = add(domain, "c.txt");
  // Opened after the add, so the first message already holds the transfer and no empty list comes
  // before it.
  auto watching = stream(domain);
  ASSERT_EQ(next(*watching).transfers_size(), 1);

  ASSERT_TRUE(cancel(id).ok());
  UpdateTransferResult reply;
  ASSERT_TRUE(update(id, 0, &reply).ok());
  EXPECT_TRUE(reply.canceled());
  // The next message is the update's: the cancel alone sent none.
  const auto updated = next(*watching);
  ASSERT_EQ(updated.transfers_size(), 1);
  EXPECT_EQ(updated.transfers(0).totalunitcount(), 0) << "zeros replace the stored values";
  EXPECT_TRUE(updated.transfers(0).cancancel());
}

TEST_F(TransfersHandlersTest, UnknownIdsAndMissingDomainFail) {
  UpdateTransferResult reply;
  struct Case {
    grpc::Status status;
    std::string message;
  };
  AddTransferParams noDomain;
  AddTransferResult added;
  // The calls run while this array is built. Unlike a removal, which accepts an unknown id,
  // updating or canceling one is an error.
  const Case cases[] = {
      {update(7000, 1, &reply), "Transfer not found by id 7000"},
      {cancel(7000), "Transfer not found by id 7000 when canceling"},
      {call("AddTransfer", noDomain, &added), "Domain not specified"},
      {stream(std::nullopt)->finish(), "Domain not specified"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.error_code(), grpc::StatusCode::INTERNAL) << c.message;
    EXPECT_EQ(c.status.error_message(), c.message);
  }
}

}  // namespace
}  // namespace vx
