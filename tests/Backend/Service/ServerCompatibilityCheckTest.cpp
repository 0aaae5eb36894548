/*
 * Checks how the stored system status of a domain decides whether its server is accepted. Each row
 * stores a status, or none, runs the check and turns the result into one text: "passes", or the
 * error's case and description. An unsuitable API level is refused as unsupported, and an
 * acceptable level with an empty display name is refused as a login error.
 */
#include <gtest/gtest.h>

#include "Backend/Service/SystemStatusHolder.h"
#include "Common/Server/Errors/ServerError.h"
#include "tests/Backend/Service/ServiceStoreFixture.h"

namespace vx {
namespace {

struct StatusCase {
  const char* name;
  std::optional<std::string> apiLevel;  // none: no status stored
  std::string displayName;
  // "passes", or the refusal's case and description.
  std::string outcome;
};

class ServerCompatibilityCheckTest : public testing::ServiceStoreFixture,
                                     public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ServerCompatibilityCheckTest, JudgesTheStoredStatus) {
  const StatusCase& row = GetParam();
  // The status holder is shared by the whole process, so each row gets a domain named after it.
  const auto domain = addDomain(std::string("app#") + row.name);
  if (row.apiLevel) {
    VXSystemStatus status;
    status.appVersion = "3.0";
    status.apiLevel = *row.apiLevel;
    status.displayName = row.displayName;
    SystemStatusHolder::shared().setSystemStatus(domain, status);
  }
  // Stays as it is unless a `ServerError` arrives; an exception of another type escapes and fails
  // the test.
  std::string outcome = "passes";
  try {
    run(Service::serverCompatibilityCheck(domain, nullptr));
  } catch (const ServerError& error) {
    outcome = ServerError::caseName(error.errorCase()) + ": " + error.errorDescription();
  }
  EXPECT_EQ(outcome, row.outcome);
}

// The 3.0 comes from the `appVersion` stored for each row, not from the API level. Without a
// status that place in the text stays blank.
const std::string kTooOld =
    "NotSupportedServer: The specified server is not supported by the client application : your "
    "current server version: 3.0. Please upgrade the server or contact VX support.";

// The first character has to be a digit of at least 4: "9.1" passes by its 9, while "10" is
// refused by its 1 just as "3" is. An empty level and "x5" have no leading digit and are refused
// too.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ServerCompatibilityCheckTest,
    ::testing::Values(
        StatusCase{"NoStatus", std::nullopt, "",
                   "NotSupportedServer: The specified server is not supported by the client "
                   "application : your current server version: . Please upgrade the server or "
                   "contact VX support."},
        StatusCase{"EmptyDisplayName", "4", "",
                   "GenericLoginError: Login error (C-1): Cookies invalid immediately after login"},
        StatusCase{"Four", "4", "Alice", "passes"},
        StatusCase{"NinePointOne", "9.1", "Alice", "passes"},
        StatusCase{"Three", "3", "Alice", kTooOld}, StatusCase{"Empty", "", "Alice", kTooOld},
        StatusCase{"NotADigit", "x5", "Alice", kTooOld},
        StatusCase{"OnlyTheFirstCharacterCounts", "10", "Alice", kTooOld}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
