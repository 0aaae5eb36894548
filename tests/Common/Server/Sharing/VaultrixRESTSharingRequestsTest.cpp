#include <gtest/gtest.h>

#include "tests/Common/Server/Sharing/SharingCallCases.h"

namespace vx {
namespace {

using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::SharingCallCase;

std::vector<SharingCallCase> everyRequest() {
  std::vector<SharingCallCase> cases = testing::sharingCalls();
  const auto& variants = testing::sharingRequestVariants();
  cases.insert(cases.end(), variants.begin(), variants.end());
  return cases;
}

class VaultrixRESTSharingRequestsTest : public ::testing::TestWithParam<SharingCallCase> {};

TEST_P(VaultrixRESTSharingRequestsTest, SendsOneRequestWithItsFieldsInOrderAndReadsTheReply) {
  const SharingCallCase& call = GetParam();
  FakeVaultrixServer server;
  server.reply(call.path, call.okReply);
  FakeServerClient client(server);
  EXPECT_EQ(testing::outcomeOf(client, call), call.okOutcome);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests.front();
  EXPECT_EQ(request.method, call.method);
  EXPECT_EQ(request.path, call.path);
  if (call.method == "GET") {
    EXPECT_EQ(request.query, call.fields);
    EXPECT_EQ(request.body, "");
  } else {
    EXPECT_EQ(request.form, call.fields);
    EXPECT_TRUE(request.query.empty());
    if (call.fields.empty()) {
      EXPECT_EQ(request.body, "");
    }
  }
  EXPECT_EQ(client.reportedKinds(),
            (std::vector<Setting::NetworkConnectionErrorType>{Setting::NoError}));
}

INSTANTIATE_TEST_SUITE_P(EveryCall, VaultrixRESTSharingRequestsTest,
                         ::testing::ValuesIn(everyRequest()),
                         [](const ::testing::TestParamInfo<SharingCallCase>& info) {
                           return testing::testNameOf(info.param.name);
                         });

}  // namespace
}  // namespace vx
