#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/ReplyText.h"
#include "Common/Server/SecretRedactor.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Server/XmlLookup.h"
#include "Common/Utilities/Log.h"
#include "Platform/Utf8.h"

namespace vx {

std::optional<std::string> VaultrixREST::commandMessageOf(const HttpResponse& response) {
  const pugi::xml_document document = replytext::parseBody(response.body);
  return XmlLookup(document)["commands"]["command"]["message"].textIfSingle();
}

std::string VaultrixREST::requestErrorText(const HttpError& error) {
  const auto& response = error.response();
  if (response && platform::isValidUtf8(response->body)) {
    return "Error response code " + std::to_string(response->statusCode) + " data " +
           SecretRedactor::redactText(response->body);
  }
  return "Network error: " + error.dump();
}

void VaultrixREST::logRequestError(const HttpError& error) {
  logDebug(requestErrorText(error));
}

bool VaultrixREST::isNetworkConnectionError(const HttpError& error) {
  if (error.kind() != HttpError::Kind::underlying || !error.underlying()) return false;
  const PlatformError& transport = *error.underlying();
  if (transport.domain != PlatformError::Domain::urlLoading) return false;
  switch (transport.code) {
    // A cancelled request is final and is never taken for a lost connection.
    case UrlErrorCode::badURL:
    case UrlErrorCode::timedOut:
    case UrlErrorCode::unsupportedURL:
    case UrlErrorCode::cannotFindHost:
    case UrlErrorCode::cannotConnectToHost:
    case UrlErrorCode::networkConnectionLost:
    case UrlErrorCode::dnsLookupFailed:
    case UrlErrorCode::notConnectedToInternet:
      return true;
    default:
      return false;
  }
}

std::exception_ptr VaultrixREST::errorFromResponse(const HttpError& error) {
  if (error.response()) {
    auto message = commandMessageOf(*error.response());
    if (message && !message->empty())
      return std::make_exception_ptr(CustomError::serverMessage(*message));
  }
  return std::make_exception_ptr(error);
}

std::string VaultrixREST::errorMessage(long statusCode, const HttpResponse* response,
                                       bool messageOnly) {
  std::string name = retryableStatusName(statusCode).value_or("");
  auto message = response ? commandMessageOf(*response) : std::nullopt;
  if (!message) return name;
  return messageOnly ? *message : name + ": " + *message;
}

std::exception_ptr VaultrixREST::mapCommonFailure(const HttpError& error, bool sessionCase,
                                                  bool statusWithMessage) {
  logRequestError(error);
  if (error.isCancelled()) return std::make_exception_ptr(error);
  const auto& response = error.response();
  if (sessionCase && response && response->statusCode == 401) {
    return std::make_exception_ptr(ServerError::SessionError());
  }
  if (response && isRetryableStatusCode(response->statusCode)) {
    std::string text = retryableStatusText(response->statusCode);
    if (statusWithMessage) {
      if (auto message = commandMessageOf(*response)) text += ": " + *message;
    }
    return std::make_exception_ptr(ServerError::RetryableError(text));
  }
  if (isNetworkConnectionError(error)) {
    return std::make_exception_ptr(ServerError::RetryableError(error.localizedDescription()));
  }
  return nullptr;
}

std::exception_ptr VaultrixREST::mapFailure(const HttpError& error,
                                            const std::string& failureText) {
  if (auto mapped = mapCommonFailure(error)) return mapped;
  std::exception_ptr converted = errorFromResponse(error);
  try {
    std::rethrow_exception(converted);
  } catch (const std::exception& e) {
    logError(failureText + SecretRedactor::redactText(e.what()));
  }
  return converted;
}

}  // namespace vx
