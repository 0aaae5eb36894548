#include "Common/Server/SecretMask.h"

#include "Common/Server/Errors/PlainRendering.h"
#include "Common/Server/Http/RequestParameters.h"
#include "Common/Server/SecretRedactor.h"

namespace vx {
namespace {

void replaceAll(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + std::char_traits<char>::length(SecretRedactor::mask))) {
    text.replace(at, secret.size(), SecretRedactor::mask);
  }
}

std::string xmlEscaped(const std::string& text, bool quotes) {
  std::string escaped;
  for (char c : text) {
    if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else if (quotes && c == '"') {
      escaped += "&quot;";
    } else if (quotes && c == '\'') {
      escaped += "&apos;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The secret inside a quoted value of a failure's plain rendering, which is
// what a status message shows: a quote or a backslash gains a backslash.
std::string quoted(const std::string& secret) {
  const std::string rendered = quotedRendering(secret);
  return rendered.substr(1, rendered.size() - 2);
}

// A secret as it may stand in a reply, a log line or a status message: as
// sent, escaped in XML (quotes too, as a server may write it, or not, as the
// reply lines print it), percent-encoded, or quoted in a rendering.
std::vector<std::string> spellings(const std::string& secret) {
  return {secret, xmlEscaped(secret, true), xmlEscaped(secret, false),
          RequestParameters::percentEncode(secret), quoted(secret)};
}

}  // namespace

SecretMask& SecretMask::hiding(const std::optional<std::string>& secret) {
  if (secret && !secret->empty()) {
    for (auto& spelling : spellings(*secret)) spellings_.push_back(std::move(spelling));
  }
  return *this;
}

std::string SecretMask::masked(std::string text) const {
  for (const auto& spelling : spellings_) replaceAll(text, spelling);
  return text;
}

}  // namespace vx
