#pragma once

#include <exception>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Common/Server/Errors/HttpError.h"
#include "Common/Server/SecretMask.h"
#include "Common/Server/XmlReadError.h"
#include "Common/Utilities/Log.h"

namespace vx {

// The fixed parts of one sharing call's single attempt: the texts of its log
// lines, its rule for HTTP 400 and the secrets none of its lines may show. A
// call builds one from its arguments; every line it writes names the call and
// its source unit.
class SharingCall {
 public:
  // What a reply with status 400 becomes.
  enum class BadRequest {
    messageElseStatus,     // the body's command message (even empty), else "400 BAD_REQUEST"
    statusAndFixedText,    // "400 " and the fixed text; the body is not read
    retried,               // no rule of its own: 400 is retried like 503
    messageElseFixedText,  // the body's command message, else the fixed text
    statusOnly,            // "400 BAD_REQUEST"; the body is not read
  };

  // `replyLine` comes before the reply in the debug line ("getShareForId 7: "),
  // `failureLine` before the description of what errorFromResponse made
  // ("Failed getShareForId 7. Error: "), `readErrorLine` before an XML read
  // error's description. The log lines name the place that built the call
  // (the builtins, not std::source_location, which clang 14 cannot build
  // against this standard library).
  SharingCall(const char* name, std::string replyLine, std::string failureLine,
              std::string readErrorLine, BadRequest badRequest, std::string fixedText = {},
              const char* file = __builtin_FILE(), int line = __builtin_LINE());

  // A text the call sent that no log line shows (a share password).
  SharingCall& hiding(const std::optional<std::string>& secret);
  // The reply's command message carries a password: no line shows it.
  SharingCall& hidingReplyMessage();

  // Maps a failed request in the sharing order: logged; 401 SessionError; the
  // 400 rule; a retryable status RetryableError("503 SERVICE_UNAVAILABLE"); a
  // lost connection RetryableError(its description); else errorFromResponse,
  // logged with the failure line.
  std::exception_ptr mapFailure(const HttpError& error) const;

  void logReply(const pugi::xml_node& document) const;
  void logReplyText(const std::string& text) const;
  // Info line of the calls that log what they read.
  void logRecord(const std::string& prefix, const std::string& record) const;
  void logReadError(const XmlReadError& error) const;

  // Runs a reader of the reply; an XML read error is logged and passed on.
  template <class Read>
  auto read(Read&& reader) const -> decltype(reader()) {
    try {
      return reader();
    } catch (const XmlReadError& error) {
      logReadError(error);
      throw;
    }
  }

  // `text` with every secret of the call replaced by the mask.
  std::string masked(std::string text) const;

 private:
  std::exception_ptr badRequestFailure(const HttpResponse& response) const;
  std::string maskedBody(const std::string& body) const;
  std::string requestFailureText(const HttpError& error) const;
  void write(LogLevel level, std::string message) const;

  const char* name_;
  std::string replyLine_;
  std::string failureLine_;
  std::string readErrorLine_;
  BadRequest badRequest_;
  std::string fixedText_;
  SecretMask secrets_;
  bool replyMessageIsSecret_ = false;
  const char* file_;
  int line_;
};

}  // namespace vx
