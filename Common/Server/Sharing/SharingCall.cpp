/*
 * Writes the log lines of one sharing call and turns its failed request into the exception the
 * caller gets. The hiding and hidingReplyMessage calls must come before the first log line, since
 * masking is applied as each line is written. On failure, mapFailure logs the masked request text,
 * tests the cases in a fixed order and falls back to errorFromResponse. Replies and records pass
 * through masked on their way to write, which drops a line whose level does not pass.
 */
#include "Common/Server/Sharing/SharingCall.h"

#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/ReplyText.h"
#include "Common/Server/SecretRedactor.h"
#include "Common/Server/VaultrixREST.h"

namespace vx {
namespace {

// Replaces the content of every message element; a scan, not a regular
// expression, so that a long reply cannot exhaust the stack.
std::string withMessagesMasked(const std::string& text) {
  static const std::string open = "<message";
  static const std::string close = "</message>";
  std::string masked;
  std::size_t from = 0;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, from)) {
    const std::size_t tagEnd = text.find('>', at);
    if (tagEnd == std::string::npos) break;
    // The index is in range: the opening text holds no '>', so tagEnd lies at or after this
    // position.
    const char next = text[at + open.size()];
    const bool isMessage = next == '>' || next == ' ' || next == '\t' || next == '\n';
    // "<message>pw</message>" keeps both tags and gets the mask between them, while "<messages>"
    // and the self-closing "<message/>" are copied as they stand.
    if (!isMessage || text[tagEnd - 1] == '/') {
      masked.append(text, from, tagEnd + 1 - from);
      from = tagEnd + 1;
      continue;
    }
    const std::size_t end = text.find(close, tagEnd);
    masked.append(text, from, tagEnd + 1 - from);
    masked += SecretRedactor::mask;
    // Without a closing tag the rest of the text is dropped, because all of it may belong to the
    // message.
    if (end == std::string::npos) return masked;
    // Scanning resumes at the closing tag, whose slash keeps it from matching as an opening; the
    // next append copies it.
    from = end;
  }
  masked.append(text, from, std::string::npos);
  return masked;
}

// Rethrowing is how the type behind an exception_ptr is found; types derived from CustomError
// count too. The pointer must not be null.
bool isCustomError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CustomError&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace

// The name and file pointers are stored without copying the characters, so both must outlive the
// object, as string literals do.
SharingCall::SharingCall(const char* name, std::string replyLine, std::string failureLine,
                         std::string readErrorLine, BadRequest badRequest, std::string fixedText,
                         const char* file, int line)
    : name_(name),
      replyLine_(std::move(replyLine)),
      failureLine_(std::move(failureLine)),
      readErrorLine_(std::move(readErrorLine)),
      badRequest_(badRequest),
      fixedText_(std::move(fixedText)),
      file_(file),
      line_(line) {}

SharingCall& SharingCall::hiding(const std::optional<std::string>& secret) {
  secrets_.hiding(secret);
  return *this;
}

SharingCall& SharingCall::hidingReplyMessage() {
  replyMessageIsSecret_ = true;
  return *this;
}

// Message elements are masked first, then the texts registered through hiding, which may also
// stand outside a message.
std::string SharingCall::masked(std::string text) const {
  if (replyMessageIsSecret_) text = withMessagesMasked(text);
  return secrets_.masked(std::move(text));
}

std::string SharingCall::maskedBody(const std::string& body) const {
  // A reply of a password call that is no XML may hold the password anywhere.
  if (replyMessageIsSecret_ && !replytext::parseBody(body).document_element()) {
    // An empty body stays empty, so the log still shows that nothing came back.
    return body.empty() ? body : SecretRedactor::mask;
  }
  return masked(body);
}

std::string SharingCall::requestFailureText(const HttpError& error) const {
  if (!error.response()) return masked(VaultrixREST::requestErrorText(error));
  // The error is const, so the body is masked in a copy and the caller's error keeps the original.
  HttpResponse response = *error.response();
  response.body = maskedBody(response.body);
  // The error is rebuilt with its own kind, because requestErrorText is given the whole error and
  // not just the response.
  const HttpError shown = error.kind() == HttpError::Kind::stringMapping
                              ? HttpError::stringMapping(std::move(response))
                              : HttpError::status(std::move(response));
  return masked(VaultrixREST::requestErrorText(shown));
}

void SharingCall::write(LogLevel level, std::string message) const {
  if (!detail::logLevelPasses(level)) return;
  detail::writeLog(level, std::move(message), name_, file_, line_);
}

// Null means that the call has no rule of its own and mapFailure goes on with its later tests.
std::exception_ptr SharingCall::badRequestFailure(const HttpResponse& response) const {
  switch (badRequest_) {
    case BadRequest::messageElseStatus:
      return std::make_exception_ptr(ServerError::NonRetryableError(
          VaultrixREST::commandMessageOf(response).value_or(retryableStatusText(400))));
    case BadRequest::statusAndFixedText:
      return std::make_exception_ptr(ServerError::NonRetryableError("400 " + fixedText_));
    case BadRequest::messageElseFixedText:
      return std::make_exception_ptr(ServerError::NonRetryableError(
          VaultrixREST::commandMessageOf(response).value_or(fixedText_)));
    case BadRequest::statusOnly:
      return std::make_exception_ptr(ServerError::NonRetryableError(retryableStatusText(400)));
    case BadRequest::retried:
      break;
  }
  return nullptr;
}

std::exception_ptr SharingCall::mapFailure(const HttpError& error) const {
  write(LogLevel::debug, requestFailureText(error));
  const auto& response = error.response();
  const long status = response ? response->statusCode : 0;
  if (status == 401) return std::make_exception_ptr(ServerError::SessionError());
  if (status == 400) {
    // Status 400 can only come from a response, so the dereference holds. This test must precede
    // the retryable table, which would otherwise turn the 400 into a RetryableError.
    if (auto failure = badRequestFailure(*response)) return failure;
  }
  // A request without a response has status 0 here and is left to the network test below.
  if (response && isRetryableStatusCode(status)) {
    return std::make_exception_ptr(ServerError::RetryableError(retryableStatusText(status)));
  }
  if (VaultrixREST::isNetworkConnectionError(error)) {
    return std::make_exception_ptr(ServerError::RetryableError(error.localizedDescription()));
  }
  std::exception_ptr converted = VaultrixREST::errorFromResponse(error);
  // What errorFromResponse makes of a password call's reply is its message.
  const std::string description = replyMessageIsSecret_ && isCustomError(converted)
                                      ? std::string(SecretRedactor::mask)
                                      : masked(errorDescription(converted));
  // Masking affects the log line alone; the exception is returned as errorFromResponse made it.
  write(LogLevel::error, failureLine_ + description);
  return converted;
}

void SharingCall::logReply(const pugi::xml_node& document) const {
  write(LogLevel::debug, replyLine_ + masked(replytext::documentText(document)));
}

void SharingCall::logReplyText(const std::string& text) const {
  write(LogLevel::debug, replyLine_ + masked(text));
}

void SharingCall::logRecord(const std::string& prefix, const std::string& record) const {
  write(LogLevel::info, prefix + masked(record));
}

void SharingCall::logReadError(const XmlReadError& error) const {
  write(LogLevel::error, readErrorLine_ + error.what());
}

}  // namespace vx
