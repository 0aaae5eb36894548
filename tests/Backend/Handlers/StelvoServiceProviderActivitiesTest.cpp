#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/Backend/Handlers/ClientStream.h"
#include "tests/Backend/Handlers/DispatchServer.h"

namespace vx {
namespace {

using ActivitiesStream = test::ClientStream<Activities>;

class ActivitiesHandlersTest : public ::testing::Test {
 protected:
  static Domain domainWithId(const std::string& id) {
    Domain domain;
    domain.set_id(id);
    return domain;
  }
  grpc::Status add(const std::optional<Domain>& domain,
                   std::optional<RpcActivity::ActivityType> type) {
    AddActivityParams request;
    if (domain) *request.mutable_domain() = *domain;
    if (type) {
      request.mutable_activity()->set_type(*type);
      request.mutable_activity()->set_id(777);
    }
    EmptyResult reply;
    return server_.callPath("/Stelvo/AddActivity", request, &reply);
  }
  std::vector<std::uint64_t> nextIds(ActivitiesStream& stream) {
    std::vector<std::uint64_t> out;
    auto message = stream.next();
    EXPECT_TRUE(message) << "the stream ended";
    if (message) {
      for (const auto& a : message->activities()) out.push_back(a.id());
    }
    return out;
  }

  test::DispatchServer server_;
  std::unique_ptr<Stelvo::Stub> stub_ = server_.stub();
};

TEST_F(ActivitiesHandlersTest, StreamGetsNewActivitiesWithTheirOwnIdsButNeverConflicts) {
  const Domain domain = domainWithId("act-d");
  GetActivitiesStreamParams request;
  *request.mutable_domain() = domain;
  ActivitiesStream stream(
      [&](grpc::ClientContext& c) { return stub_->GetActivitiesStream(&c, request); });
  EXPECT_TRUE(nextIds(stream).empty());

  ASSERT_TRUE(add(domain, RpcActivity::CONFLICT_ITEM).ok());
  ASSERT_TRUE(add(domainWithId("act-other"), RpcActivity::NEW_ITEM).ok());
  ASSERT_TRUE(add(domain, RpcActivity::NEW_ITEM).ok());
  EXPECT_EQ(nextIds(stream), std::vector<std::uint64_t>{0})
      << "the conflict took no id and the other domain woke nothing";

  ClearActivitiesParams clear;
  *clear.mutable_domain() = domain;
  EmptyResult done;
  ASSERT_TRUE(server_.callPath("/Stelvo/ClearActivities", clear, &done).ok());
  ASSERT_TRUE(add(domain, RpcActivity::NEW_ITEM).ok());
  EXPECT_TRUE(nextIds(stream).empty()) << "new id 0 is below the stream's since-id";
  ASSERT_TRUE(add(domain, RpcActivity::NEW_ITEM).ok());
  EXPECT_EQ(nextIds(stream), std::vector<std::uint64_t>{1});
}

TEST_F(ActivitiesHandlersTest, MissingDomainOrActivityFails) {
  struct Case {
    grpc::Status status;
    std::string message;
  };
  ClearActivitiesParams noDomain;
  EmptyResult done;
  const Case cases[] = {
      {add(std::nullopt, RpcActivity::NEW_ITEM), "Domain not specified"},
      {add(domainWithId("act-d"), std::nullopt), "Activity not specified"},
      {server_.callPath("/Stelvo/ClearActivities", noDomain, &done), "Domain not specified"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.error_code(), grpc::StatusCode::INTERNAL) << c.message;
    EXPECT_EQ(c.status.error_message(), c.message);
  }
}

}  // namespace
}  // namespace vx
