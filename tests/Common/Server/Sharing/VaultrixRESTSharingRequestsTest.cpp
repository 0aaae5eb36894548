/*
 * Runs the sharing calls from the shared case tables against a fake server. The parameterized test
 * sets the reply for the path of a call, runs the call through a FakeServerClient, and then checks
 * the outcome text, the recorded request and the reported connection kinds. The log tests pick
 * calls by name from the same table and count the log lines they cause.
 */
#include <gtest/gtest.h>

#include "tests/Common/Server/Sharing/SharingCallCases.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

using testing::FakeServerClient;
using testing::FakeVaultrixServer;
using testing::SharingCallCase;

// Puts the variants after the basic calls in a copy of the table. The log tests use the basic
// calls alone, so a variant added here does not affect them.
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
  // This has to be an assertion that stops the test, because front() on an empty list is
  // undefined. A second request, such as a retry, fails here too.
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests.front();
  EXPECT_EQ(request.method, call.method);
  EXPECT_EQ(request.path, call.path);
  // A GET carries its fields in the query and has no body; other methods carry them in the form
  // and leave the query empty. Both lists are compared in order.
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
  // One call has to report its connection state exactly once, and as NoError.
  EXPECT_EQ(client.reportedKinds(),
            (std::vector<Setting::NetworkConnectionErrorType>{Setting::NoError}));
}

INSTANTIATE_TEST_SUITE_P(EveryCall, VaultrixRESTSharingRequestsTest,
                         ::testing::ValuesIn(everyRequest()),
                         [](const ::testing::TestParamInfo<SharingCallCase>& info) {
                           // gtest allows only letters, digits and underscores in these names and
                           // needs each to be unique, so the case name goes through testNameOf.
                           return testing::testNameOf(info.param.name);
                         });

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(VaultrixRESTSharingLogTest, RepliesAreLoggedAndReadRecordsNamedFieldByField) {
  const std::string& t = testing::kAwkwardText;
  // Each name has to match one in sharingCalls(), since the loop selects calls by it. Where two
  // texts are given, the first belongs to the raw reply and the second to the record read from it.
  const std::pair<const char*, std::vector<std::string>> expected[] = {
      {"getShareForId",
       {"getShareForId " + t + ": <shares><share><defaultpolicysharemode>",
        "Get share for id " + t + ": ShareResp(shares: ShareEntry(defaultPolicyShareMode: "}},
      {"quickShare", {"quickShare " + t + ": <shares>", "Quick Share " + t + ": ShareResp("}},
      {"getUserAccessForShare",
       {"getUserAccessForShare " + t + ": <users>",
        "User access for share " + t +
            ": UserAccessForShare(isPublic: true, users: "
            "[UserAccess(name: \"bob\", canRead: true,"}},
      {"getGroupAccessForShare",
       {"Group access for share " + t +
        ": GroupAccessForShare(isPublic: false, groups: "
        "[GroupAccess(groupId: \"g\""}},
      {"getSharePathWithPermissions",
       {"getSharePathWithPermissions for " + t + ": <permissions>",
        "Get share path with permissions " + t +
            ": SharePathWithPermissions(publics: [], users: [SharePathPermission(id: \"u\""}},
      {"setGroupAccessForShare",
       {"setGroupAccessForShare shareid: s1 for groupid: g1 : <commands>"}},
  };
  for (const auto& [name, prefixes] : expected) {
    SCOPED_TRACE(name);
    for (const auto& call : testing::sharingCalls()) {
      if (call.name != name) continue;
      FakeVaultrixServer server;
      server.reply(call.path, call.okReply);
      FakeServerClient client(server);
      // Each call gets its own capture, so a count of 1 belongs to this call and not to an earlier
      // row.
      testing::LogLinesCapture log;
      EXPECT_EQ(testing::outcomeOf(client, call), call.okOutcome);
      for (const auto& prefix : prefixes) EXPECT_EQ(log.count(prefix), 1u) << prefix;
    }
  }
}

TEST(VaultrixRESTSharingLogTest, ATextReplyThatIsNoUtf8FailsAsAMappingFailure) {
  for (const char* name : {"getEmailTemplate", "getUploadForm"}) {
    for (const auto& call : testing::sharingCalls()) {
      if (call.name != name) continue;
      FakeVaultrixServer server;
      // In UTF-8 the byte E9 opens a three-byte sequence, and here the text ends right after it,
      // so it cannot be decoded.
      server.reply(call.path, testing::FakeReply::xml("caf\xE9"));
      FakeServerClient client(server);
      testing::LogLinesCapture log;
      EXPECT_EQ(testing::outcomeOf(client, call), "HttpError: Failed to map data to a String.");
      // The undecodable reply is not asked for again: one request is made, and the failure appears
      // once in the call's own line and once in the network error line.
      EXPECT_EQ(server.requestCount(call.path), 1u);
      EXPECT_EQ(log.count(call.failureLine + "Failed to map data to a String."), 1u) << name;
      EXPECT_EQ(log.count("Network error: HttpError(kind: stringMapping"), 1u) << name;
    }
  }
}

}  // namespace
}  // namespace vx
