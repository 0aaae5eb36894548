/*
 * Builds the four kinds of HTTP-layer error and renders them for the log. Each factory sets the
 * kind and fills only the fields that kind has, so response and underlying stay empty where they
 * don't apply. The fields are stored as they come; dump passes the url, the texts and the header
 * values through SecretRedactor as it renders them.
 */
#include "Common/Server/Errors/HttpError.h"

#include "Common/Server/SecretRedactor.h"

namespace vx {

HttpError HttpError::status(HttpResponse response) {
  HttpError error;
  error.kind_ = Kind::statusCode;
  // The url is copied before response is moved into the error below; reading it after the move
  // could give an empty string.
  error.url_ = response.url;
  error.description_ = "Status code: " + std::to_string(response.statusCode);
  error.response_ = std::move(response);
  return error;
}

HttpError HttpError::transport(PlatformError underlying, std::string url) {
  HttpError error;
  error.kind_ = Kind::underlying;
  // Copied first for the same reason: the next step moves underlying away.
  error.description_ = underlying.description;
  error.underlying_ = std::move(underlying);
  error.url_ = std::move(url);
  return error;
}

HttpError HttpError::requestMapping(std::string description) {
  HttpError error;
  error.kind_ = Kind::requestMapping;
  error.description_ = std::move(description);
  return error;
}

HttpError HttpError::stringMapping(HttpResponse response) {
  HttpError error;
  error.kind_ = Kind::stringMapping;
  error.url_ = response.url;
  error.description_ = "Failed to map data to a String.";
  error.response_ = std::move(response);
  return error;
}

bool HttpError::isCancelled() const {
  // The domain is compared as well as the code, because a code has its meaning only within its
  // domain. The kind test comes first, so errors that hold a reply are never taken for a cancel.
  return kind_ == Kind::underlying && underlying_ &&
         underlying_->domain == PlatformError::Domain::urlLoading &&
         underlying_->code == UrlErrorCode::cancelled;
}

std::string HttpError::dump() const {
  std::string text = "HttpError(kind: ";
  switch (kind_) {
    case Kind::statusCode:
      text += "statusCode";
      break;
    case Kind::underlying:
      text += "underlying";
      break;
    case Kind::requestMapping:
      text += "requestMapping";
      break;
    case Kind::stringMapping:
      text += "stringMapping";
      break;
  }
  text += ", url: \"" + SecretRedactor::redactURL(url_) + "\"";
  text += ", description: \"" + SecretRedactor::redactText(description_) + "\"";
  // The optional parts appear only when held, so a requestMapping error ends after its
  // description.
  if (underlying_) text += ", underlying: " + SecretRedactor::redactText(underlying_->dump());
  if (response_) {
    text += ", response: (status: " + std::to_string(response_->statusCode) + ", headers: [";
    bool first = true;
    for (const auto& [name, value] : response_->headers) {
      if (!first) text += ", ";
      first = false;
      text += name + ": " + SecretRedactor::redactHeader(name, value);
    }
    text += "], body: \"" + SecretRedactor::redactText(response_->body) + "\")";
  }
  return text + ")";
}

}  // namespace vx
