/*
 * Pins the two texts a server error can produce: a description meant for reading, which what()
 * returns as well, and a plain rendering that spells out the case with its labelled values. Both
 * are compared in full, since punctuation and quoting are part of the expected result.
 */
#include <gtest/gtest.h>

#include "Common/Server/Errors/ServerError.h"

namespace vx {
namespace {

using S = ServerError;

TEST(ServerErrorTest, DescriptionsOfTheCases) {
  // The rows include edge cases. An empty argument is inserted as it is, so NetworkIssue yields
  // "Problem with network: ." with nothing before the full stop. A method number without a name,
  // here 9, shows up as UNRECOGNIZED(9). The id of a non-existent folder has no influence on the
  // text, so id-1 and id-2 read alike.
  struct Case {
    ServerError error;
    std::string description;
  } cases[] = {
      {S::RetryableError("503 SERVICE_UNAVAILABLE"), "503 SERVICE_UNAVAILABLE"},
      {S::NoRightsToUpload(""), ""},
      {S::NetworkIssue(""), "Problem with network: ."},
      {S::TwoFARequired("t1", SingleUiEvent::METHODS_FOR_2FA_SMS,
                        SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED),
       "2FA authentication is required with token t1, method sms, backup method unspecified."},
      {S::TwoFASetupRequired("t2", SingleUiEvent::METHODS_FOR_2FA_DUO),
       "2FA authentication requires first time setup. Token is t2 and method is duo"},
      {S::TwoFARequired("t3", static_cast<S::Method>(9), SingleUiEvent::METHODS_FOR_2FA_EMAIL),
       "2FA authentication is required with token t3, method UNRECOGNIZED(9), backup method "
       "email."},
      {S::UploadFailedToNonExistentFolder("id-1"),
       "The item cannot be uploaded to the non-existent folder."},
      {S::UploadFailedToNonExistentFolder("id-2"),
       "The item cannot be uploaded to the non-existent folder."},
      {S::GenericLoginError("C-1", "M"), "Login error (C-1): M"},
      {S::InvalidUserNameOrPassword("x"), "Problem with login to the account: x."},
      {S::NotSupportedServer("v"),
       "The specified server is not supported by the client application : v. Please upgrade the "
       "server or contact VX support."},
      {S::InsufficientQuota("q"),
       "Item cannot be uploaded due to insufficient user space quota on the VX Server. q"},
      {S::LockedByUser("bob"), "The item is locked by user bob"},
      {S::TwoFAInvalidCode("Invalid or expired"),
       "Invalid or expired 2FA code: Invalid or expired"},
      {S::SessionError(), "Session Timeout"},
      {S::ServerIsNotVaultrix(), "The specified server is not Vaultrix Server."},
      {S::GenericErrorFailedUploadFile(), "Failed: Upload."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.errorDescription(), c.description);
    // Exception handlers that only know the standard interface must get the same text.
    EXPECT_STREQ(c.error.what(), c.description.c_str());
  }
}

TEST(ServerErrorTest, PlainRenderingNamesTheCaseAndItsValues) {
  // A case without values renders as its bare name, without parentheses. Strings are quoted and
  // inner quotes escaped, so say "no" gets a backslash before each quote, while a method appears
  // under its full enumeration path and unquoted.
  struct Case {
    ServerError error;
    std::string rendering;
  } cases[] = {
      {S::SessionError(), "SessionError"},
      {S::RetryableError("503 SERVICE_UNAVAILABLE"),
       "RetryableError(desc: \"503 SERVICE_UNAVAILABLE\")"},
      {S::GenericLoginError("C-1", "say \"no\""),
       "GenericLoginError(code: \"C-1\", msg: \"say \\\"no\\\"\")"},
      {S::TwoFASetupRequired("t", SingleUiEvent::METHODS_FOR_2FA_TOTP),
       "TwoFASetupRequired(token: \"t\", method: Corvexa.SingleUiEvent.MethodsFor2FA.totp)"},
      {S::LockedByUser("bob"), "LockedByUser(user: \"bob\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.plainRendering(), c.rendering);
}

}  // namespace
}  // namespace vx
