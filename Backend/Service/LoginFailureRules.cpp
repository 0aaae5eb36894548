#include "Backend/Service/LoginFailureRules.h"

#include <string>

#include "Common/Server/Errors/PlainRendering.h"
#include "Common/Server/Errors/ServerError.h"
#include "Common/Utilities/Log.h"

namespace vx::loginFailureRules {
namespace {

using Case = ServerError::Case;

LoginOutcome outcome(StartResults status, std::string message) {
  return LoginOutcome{std::nullopt, status, std::move(message), true};
}

LoginOutcome described(const ServerError& error, StartResults status) {
  logDebug("loginDomain failed: " + error.errorDescription());
  return outcome(status, error.errorDescription());
}

LoginOutcome unmapped(const std::exception_ptr& failure, bool twoFactorPhase) {
  logError("loginDomain failed: " + errorDescription(failure));
  return outcome(twoFactorPhase ? TWO_FA_SERVER_UNREACHABLE : SERVER_UNREACHABLE,
                 "loginDomain failed: " + plainRendering(failure));
}

}  // namespace

LoginOutcome failedStep(const std::exception_ptr& failure, bool twoFactorPhase) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServerError& error) {
    switch (error.errorCase()) {
      case Case::InvalidUserNameOrPassword:
        return described(error, twoFactorPhase ? TWO_FA_LOGIN_INVALID_USERNAME_PASSWORD
                                               : LOGIN_INVALID_USERNAME_PASSWORD);
      case Case::UserBlockedByAdmin:
        return described(error, USER_BLOCKED_BY_ADMIN);
      case Case::NetworkIssue:
        return described(error, twoFactorPhase ? TWO_FA_SERVER_UNREACHABLE : SERVER_UNREACHABLE);
      case Case::TwoFAChallengeFailure:
        return described(error, TWO_FA_CHALLENGE_FAILURE);
      case Case::GenericLoginError:
        logError("loginDomain failed code: " + error.code() + " msg: " + error.msg());
        return outcome(GENERIC_LOGIN_ERROR, error.msg());
      case Case::ServerIsNotVaultrix:
        logError("loginDomain failed: " + error.errorDescription());
        return outcome(SERVER_NOT_VXSERVER, error.errorDescription());
      case Case::TwoFAInvalidCode:
        logDebug("loginDomain failed: invalid 2FA code: " + error.desc());
        return outcome(TWO_FA_INVALID_CODE, error.desc());
      default:
        return unmapped(failure, twoFactorPhase);
    }
  } catch (...) {
    return unmapped(failure, twoFactorPhase);
  }
}

LoginOutcome refusedServer(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServerError& error) {
    if (error.is(Case::NotSupportedServer)) {
      logError("Server not supported by Vaultrix Desktop.");
      return outcome(SERVER_ONEVX_INCOMPATIBLE, error.errorDescription());
    }
    if (error.is(Case::GenericLoginError)) {
      return outcome(GENERIC_LOGIN_ERROR, error.code() + ": " + error.msg());
    }
    throw;
  }
}

}  // namespace vx::loginFailureRules
