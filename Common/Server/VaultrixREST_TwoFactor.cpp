#include <algorithm>
#include <cctype>

#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/SecretRedactor.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

using Method = SingleUiEvent::MethodsFor2FA;

std::string trimmed(const std::string& text) {
  const auto isBlank = [](unsigned char c) {
    return std::isspace(c) != 0;
  };
  auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isBlank);
  return std::string(begin, end.base());
}

std::optional<Method> methodOfCode(std::int64_t code) {
  switch (code) {
    case 0:
      return SingleUiEvent::METHODS_FOR_2FA_EMAIL;
    case 1:
      return SingleUiEvent::METHODS_FOR_2FA_TOTP;
    case 2:
      return SingleUiEvent::METHODS_FOR_2FA_DUO;
    case 3:
      return SingleUiEvent::METHODS_FOR_2FA_SMS;
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> codeOfMethod(Method method) {
  switch (method) {
    case SingleUiEvent::METHODS_FOR_2FA_SMS:
      return 3;
    case SingleUiEvent::METHODS_FOR_2FA_DUO:
      return 2;
    case SingleUiEvent::METHODS_FOR_2FA_TOTP:
      return 1;
    case SingleUiEvent::METHODS_FOR_2FA_EMAIL:
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<SingleUiEvent::MethodsFor2FA> VaultrixREST::parseMfaConfigured(
    const std::string& text) {
  std::vector<Method> methods;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = std::min(text.find(',', start), text.size());
    const std::string piece = text.substr(start, comma - start);
    start = comma + 1;
    if (piece.empty()) continue;
    const auto code = replytext::parseSignedDecimal(trimmed(piece));
    if (!code) {
      logWarning("VaultrixREST: Unrecognized 2FA method '" + piece + "' in mfa_configured");
      continue;
    }
    if (const auto method = methodOfCode(*code)) methods.push_back(*method);
  }
  return methods;
}

std::exception_ptr VaultrixREST::mapFailureWithoutSession(const HttpError& error,
                                                          const std::string& failureText) {
  if (auto mapped = mapCommonFailure(error, false)) return mapped;
  logError(failureText + SecretRedactor::redactText(error.localizedDescription()));
  return errorFromResponse(error);
}

boost::asio::awaitable<VaultrixREST::XmlDocument> VaultrixREST::send2FAOTPInternal(
    std::string twoFAToken, std::int64_t methodType) {
  VaultrixTargets target = VaultrixTargets::send2FAOTP(serverI, twoFAToken, methodType);
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await send(std::move(target)));
  } catch (const HttpError& error) {
    failure = mapFailureWithoutSession(error, "Failed send2faotp: ");
  }
  if (failure) std::rethrow_exception(failure);
  co_return std::make_shared<pugi::xml_document>(replytext::parseBody(response->body));
}

boost::asio::awaitable<std::string> VaultrixREST::select2FAMethod(
    std::string twoFAToken, SingleUiEvent::MethodsFor2FA method) {
  const auto code = codeOfMethod(method);
  if (!code) {
    throw ServerError::NonRetryableError("Invalid 2FA method for send2faotp: " +
                                         ServerError::methodName(method));
  }
  const XmlDocument reply = co_await send2FAOTPInternal(std::move(twoFAToken), *code);
  const std::string result = replytext::commandText(*reply, "result").value_or("");
  const std::string message = replytext::commandText(*reply, "message").value_or("");
  if (result == "1" || result == "3") {
    if (message.empty())
      throw ServerError::NonRetryableError("send2faotp returned no challenge token");
    co_return message;
  }
  logWarning("send2faotp failed: result=" + result + " message=" + message);
  throw ServerError::GenericLoginError("send2faotp-" + result, message);
}

boost::asio::awaitable<void> VaultrixREST::rmcUpgradeCheckInternal(
    ServerInfo serverInfo, bool ackStatus, std::string ackTime,
    std::optional<std::string> statusMessage) {
  VaultrixTargets target =
      VaultrixTargets::rmcUpgradeCheck(serverInfo, ackStatus, ackTime, statusMessage);
  std::exception_ptr failure;
  try {
    co_await send(std::move(target));
  } catch (const HttpError& error) {
    failure = mapFailureWithoutSession(error, "Failed rmcUpgradeCheck: ");
  }
  if (failure) std::rethrow_exception(failure);
}

boost::asio::awaitable<void> VaultrixREST::rmcUpgradeCheck(
    ServerInfo serverInfo, bool ackStatus, std::string ackTime,
    std::optional<std::string> statusMessage) {
  std::function<boost::asio::awaitable<void>()> attempt = [this, serverInfo, ackStatus, ackTime,
                                                           statusMessage]() {
    return rmcUpgradeCheckInternal(serverInfo, ackStatus, ackTime, statusMessage);
  };
  co_await retryWithoutReauthentication(std::move(attempt));
}

boost::asio::awaitable<void> VaultrixREST::waitBeforeAttempt(int attempt) {
  co_await backOff(attempt);
}

boost::asio::awaitable<void> VaultrixREST::retryWithoutReauthentication(
    std::function<boost::asio::awaitable<void>()> attempt) {
  const int retries = maxRetry;
  for (int k = 0; k < retries; ++k) {
    if (k > 0) co_await backOff(k);
    try {
      co_await attempt();
      co_return;
    } catch (const ServerError& error) {
      if (!error.is(ServerError::Case::RetryableError)) throw;
    }
  }
  co_await attempt();
}

}  // namespace vx
