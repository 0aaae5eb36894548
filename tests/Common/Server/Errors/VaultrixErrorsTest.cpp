/*
 * Covers the path from a server's message to a decision: the error code is cut out of the text,
 * then looked up in a catalogue for its description and whether a retry makes sense. HTTP statuses
 * have a separate table of their own, where having a name and being retryable go together.
 */
#include <gtest/gtest.h>

#include <set>

#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/Errors/VaultrixErrors.h"

namespace vx {
namespace {

TEST(VaultrixErrorsTest, CodeIsCutOutOfTheMessage) {
  // The code runs from the first "CLVX-" over the digits and hyphens that follow. In
  // "CLVX-00161-x" it stops at the x and so keeps the second hyphen. Without a numeric character
  // right after the prefix there is no code, and the result is empty.
  std::pair<const char*, const char*> cases[] = {
      {"Error CLVX-00161: Incorrect username or password", "CLVX-00161"},
      {"Failed CLVX-01415-00103 quota", "CLVX-01415-00103"},
      {"bad CLVX-00161-x here", "CLVX-00161-"},
      {"ends with CLVX-", ""},
      {"CLVX-abc", ""},
      {"no code at all", ""},
      {"first CLVX-00001 then CLVX-00002", "CLVX-00001"},
      {"clvx-00161 in lower case", ""},
      // A numeric character outside ASCII passes the test but is no code character.
      {"CLVX-\xD9\xA1", "CLVX-"},
      // A lead byte whose next byte is no continuation byte is not a character at all.
      {"CLVX-\xC2\x32", ""},
      {"CLVX-\xC2", ""},
  };
  for (const auto& [message, code] : cases) {
    EXPECT_EQ(VaultrixErrors::getErrorFromMessage(message), code) << message;
  }
}

TEST(VaultrixErrorsTest, LookupsFollowTheCatalogue) {
  EXPECT_FALSE(VaultrixErrors::isRetryable("CLVX-00161"));
  EXPECT_EQ(VaultrixErrors::description("CLVX-00161"), "Incorrect username or password");
  EXPECT_EQ(VaultrixErrors::description("CLVX-00124"), "cannot add user to share");
  EXPECT_TRUE(VaultrixErrors::isRetryable("CLVX-01416"));
  // The lookup is case-sensitive: the same code in capitals is retryable.
  EXPECT_FALSE(VaultrixErrors::isRetryable("clvx-01416"));
  EXPECT_FALSE(VaultrixErrors::isRetryable(""));
  // A code that isn't in the catalogue gives an empty description, not an error.
  EXPECT_EQ(VaultrixErrors::description("CLVX-99999"), "");
  EXPECT_EQ(VaultrixErrors::description("CLVX-00001"), "unable to acquire critical section");
  EXPECT_EQ(VaultrixErrors::catalogue().CANNOT_UPLOAD_INSUFFICIENT_QUOTA.errorCode,
            "CLVX-01415-00103");
  EXPECT_EQ(VaultrixErrors::catalogue().FILE_CANNOT_BE_OVERWRITTEN.errorCode, "CLVX-01481");
}

TEST(VaultrixErrorsTest, CatalogueHoldsEveryEntryInOrder) {
  const auto& entries = VaultrixErrors::catalogue().entries();
  // Stops the test on a wrong size, since front and back below need a list that isn't empty.
  ASSERT_EQ(entries.size(), 531u);
  EXPECT_EQ(entries.front().first, "CANNOT_UPLOAD_TO_NON_EXISTENT_FOLDER");
  EXPECT_EQ(entries.back().first, "CANNOT_COPY_BETWEEN_STORAGES");
  std::set<std::string> retryable;
  std::set<std::string> names;
  for (const auto& [name, entry] : entries) {
    names.insert(name);
    if (entry.retryable) retryable.insert(entry.errorCode);
    // Searching backwards from position 0 can match only there, so this tests that the code starts
    // with the prefix.
    EXPECT_EQ(entry.errorCode.rfind("CLVX-", 0), 0u) << name;
  }
  // A set drops duplicates, so reaching the size of the list proves that no name occurs twice.
  EXPECT_EQ(names.size(), 531u);
  EXPECT_EQ(retryable,
            (std::set<std::string>{"CLVX-00001", "CLVX-00002", "CLVX-01416", "CLVX-01801"}));
}

TEST(VaultrixErrorsTest, RetryableStatusTable) {
  // Being a server error isn't enough: 503 is in the table, 502 is not.
  std::pair<long, std::optional<std::string>> cases[] = {
      {400, "BAD_REQUEST"},
      {429, "TOO_MANY_REQUESTS"},
      {500, "INTERNAL_SERVER_ERROR"},
      {503, "SERVICE_UNAVAILABLE"},
      {509, "BANDWIDTH_LIMIT_EXCEEDED"},
      {599, "NETWORK_CONNECT_TIMEOUT"},
      {404, std::nullopt},
      {401, std::nullopt},
      {502, std::nullopt},
  };
  for (const auto& [status, name] : cases) {
    EXPECT_EQ(retryableStatusName(status), name) << status;
    EXPECT_EQ(isRetryableStatusCode(status), name.has_value());
  }
  EXPECT_EQ(retryableStatusText(503), "503 SERVICE_UNAVAILABLE");
}

}  // namespace
}  // namespace vx
