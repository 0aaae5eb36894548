#include <strings.h>

#include <algorithm>

#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/Errors/VaultrixErrors.h"
#include "Common/Server/Http/HTTPCookie.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

using Method = SingleUiEvent::MethodsFor2FA;

bool containsIgnoringCase(const std::string& text, const std::string& part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                 [](char a, char b) { return ::tolower(a) == ::tolower(b); });
  return found != text.end();
}

// The refusals of a login that came back with status 400.
ServerError badRequestFailure(const HttpResponse& response) {
  const auto document = replytext::parseBody(response.body);
  const auto message = replytext::commandText(document, "message");
  const std::string text = message ? "BAD_REQUEST: " + *message : std::string("BAD_REQUEST");
  const std::string code = VaultrixErrors::getErrorFromMessage(text);
  logDebug(text);
  const auto& catalogue = VaultrixErrors::catalogue();
  if (code == catalogue.CANNOT_LOGIN.errorCode ||
      code == catalogue.INCORRECT_USERNAME_OR_PASSWORD.errorCode ||
      containsIgnoringCase(text, "Invalid Username or Password. Password is Case Sensitive.")) {
    return ServerError::InvalidUserNameOrPassword(text);
  }
  if (message == "2FA Challenge Failure") return ServerError::TwoFAChallengeFailure();
  if (message == "The login id of this device has been blocked by Administrator.") {
    return ServerError::UserBlockedByAdmin();
  }
  return ServerError::GenericLoginError(code, message.value_or("BAD_REQUEST"));
}

std::exception_ptr loginFailure(const HttpError& error) {
  VaultrixREST::logRequestError(error);
  const auto& response = error.response();
  const long status = response ? response->statusCode : 0;
  if (error.isCancelled()) return std::make_exception_ptr(error);
  if (status == 401) return std::make_exception_ptr(ServerError::SessionError());
  if (status == 404) return std::make_exception_ptr(ServerError::ServerIsNotVaultrix());
  if (status == 400) return std::make_exception_ptr(badRequestFailure(*response));
  if (response && isRetryableStatusCode(status)) {
    return std::make_exception_ptr(ServerError::RetryableError(retryableStatusText(status)));
  }
  if (VaultrixREST::isNetworkConnectionError(error)) {
    return std::make_exception_ptr(ServerError::NetworkIssue(error.localizedDescription()));
  }
  return std::make_exception_ptr(error);
}

Method methodOfToken(const std::string& token) {
  if (token.rfind("2fa_sms", 0) == 0) return SingleUiEvent::METHODS_FOR_2FA_SMS;
  if (token.rfind("2fa_duo", 0) == 0) return SingleUiEvent::METHODS_FOR_2FA_DUO;
  if (token.rfind("2fa_ga", 0) == 0) return SingleUiEvent::METHODS_FOR_2FA_TOTP;
  return SingleUiEvent::METHODS_FOR_2FA_EMAIL;
}

ServerError twoFactorChallenge(const pugi::xml_document& reply) {
  const auto token = replytext::commandText(reply, "message");
  if (!token) return ServerError::NonRetryableError("2FA token not found as message");
  const Method method = methodOfToken(*token);
  const auto configured = VaultrixREST::parseMfaConfigured(
      replytext::commandText(reply, "mfa_configured").value_or(""));
  const auto backup = std::find_if(configured.begin(), configured.end(),
                                   [method](Method other) { return other != method; });
  if (token->find("_1_") != std::string::npos) {
    return ServerError::TwoFASetupRequired(*token, method);
  }
  return ServerError::TwoFARequired(
      *token, method,
      backup == configured.end() ? SingleUiEvent::METHODS_FOR_2FA_UNSPECIFIED : *backup);
}

ServerError unexpectedLoginResult(const pugi::xml_document& reply, const std::string& result) {
  const auto message = replytext::commandText(reply, "message");
  return ServerError::NonRetryableError(message ? *message + " - result " + result
                                                : "result " + result);
}

std::exception_ptr twoFactorLoginFailure(const HttpError& error) {
  VaultrixREST::logRequestError(error);
  if (error.isCancelled()) return std::make_exception_ptr(error);
  const auto& response = error.response();
  const long status = response ? response->statusCode : 0;
  if (status == 401) return std::make_exception_ptr(ServerError::SessionError());
  if (status == 400) {
    const auto reply = replytext::parseBody(response->body);
    if (replytext::commandText(reply, "result") == "0") {
      const std::string text =
          replytext::commandText(reply, "message").value_or("Invalid or expired");
      logDebug("login2FA invalid code: " + text);
      return std::make_exception_ptr(ServerError::TwoFAInvalidCode(text));
    }
  }
  if (response && isRetryableStatusCode(status)) {
    return std::make_exception_ptr(ServerError::RetryableError(retryableStatusText(status)));
  }
  if (VaultrixREST::isNetworkConnectionError(error)) {
    return std::make_exception_ptr(ServerError::RetryableError(error.localizedDescription()));
  }
  return std::make_exception_ptr(error);
}

}  // namespace

boost::asio::awaitable<void> VaultrixREST::loginInternal() {
  ++loginCounter;
  VaultrixTargets target = VaultrixTargets::login(serverI);
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await send(std::move(target)));
  } catch (const HttpError& error) {
    failure = loginFailure(error);
  }
  if (failure) std::rethrow_exception(failure);

  const auto reply = replytext::parseBody(response->body);
  storeCookies(&*response);
  const auto result = replytext::commandText(reply, "result");
  if (!result) throw ServerError::NonRetryableError("Result element not found");
  if (*result == "3") throw twoFactorChallenge(reply);
  if (*result == "10") throw ServerError::DeviceCodeAuthTimeout();
  if (*result != "1") throw unexpectedLoginResult(reply, *result);
  cookieStorage->allGood = true;
  NetworkErrorCallback callback = networkErrorCallback;
  if (callback) co_await callback(Setting::NoError);
}

boost::asio::awaitable<void> VaultrixREST::login2FAInternal(std::string twoFAToken,
                                                            std::string twoFACode) {
  ++loginCounter;
  VaultrixTargets target = VaultrixTargets::login2FA(serverI, twoFAToken, twoFACode);
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await send(std::move(target)));
  } catch (const HttpError& error) {
    failure = twoFactorLoginFailure(error);
  }
  if (failure) std::rethrow_exception(failure);

  const auto reply = replytext::parseBody(response->body);
  storeCookies(&*response);
  const auto result = replytext::commandText(reply, "result");
  if (!result) throw ServerError::NonRetryableError("Result element not found");
  if (*result != "1") throw unexpectedLoginResult(reply, *result);
  cookieStorage->allGood = true;
}

void VaultrixREST::storeCookies(const HttpResponse* response) {
  if (response == nullptr || cookieStorage->cookieCount() > 0) return;
  auto cookies = HTTPCookie::cookiesFromHeaders(response->headers, baseURLFor(serverI.url));
  if (cookies.empty()) {
    cookies = HTTPCookie::cookiesFromHeaders(response->headers, normalizedServerURL(serverI));
  }
  for (const auto& cookie : cookies) cookieStorage->setCookie(cookie);
}

}  // namespace vx
