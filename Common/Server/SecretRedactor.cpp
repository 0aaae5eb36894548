#include "Common/Server/SecretRedactor.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

namespace vx {
namespace {

// Every pass below scans the text once, left to right, in constant stack:
// the texts come from the server and may be of any length.

constexpr std::array<std::string_view, 10> kSecretNames{
    "password",  "dsc",      "code",        "token",       "sharepassword",
    "rtm_token", "clientid", "newpassword", "oldpassword", "upgrade_token"};

constexpr std::array<std::string_view, 4> kSecretHeaders{"cookie", "set-cookie", "authorization",
                                                         "proxy-authorization"};

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  return text.size() - at >= word.size() &&
         strncasecmp(text.data() + at, word.data(), word.size()) == 0;
}

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view listed) {
    return listed.size() == name.size() && startsWithNoCase(name, 0, listed);
  });
}

// The length of the secret name that starts at `at` and is directly followed
// by `next`; none when no name stands there.
std::optional<std::size_t> secretNameBefore(std::string_view text, std::size_t at, char next) {
  for (std::string_view name : kSecretNames) {
    std::size_t end = at + name.size();
    if (startsWithNoCase(text, at, name) && end < text.size() && text[end] == next) {
      return name.size();
    }
  }
  return std::nullopt;
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// A match at `at`: where it ends and what stands in for it.
struct Match {
  std::size_t end;
  std::string replacement;
};

// Copies `text`, putting each match's replacement in its place. `matchAt`
// answers whether a match begins at an offset; the scan goes on after it.
template <class MatchAt>
std::string replaceAll(std::string_view text, MatchAt matchAt) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (std::optional<Match> match = matchAt(text, at)) {
      result += match->replacement;
      at = match->end;
    } else {
      result += text[at++];
    }
  }
  return result;
}

// A match whose name stands at the start of the text or right after a lead
// character: `matchName(nameAt)` tries the name at each such place in turn.
template <class IsLead, class MatchName>
std::optional<Match> atStartOrAfterLead(std::string_view text, std::size_t at, IsLead isLead,
                                        MatchName matchName) {
  if (at == 0) {
    if (auto match = matchName(at)) return match;
  }
  return isLead(text[at]) ? matchName(at + 1) : std::nullopt;
}

bool isLineBreak(char c) {
  return c == '\r' || c == '\n';
}

// A header line of credentials, at the start of the text or of a line, up to
// the line's end: "Cookie: sid=1" becomes "Cookie: ***".
std::optional<Match> headerLineAt(std::string_view text, std::size_t at) {
  return atStartOrAfterLead(text, at, isLineBreak, [&](std::size_t nameAt) -> std::optional<Match> {
    for (std::string_view header : kSecretHeaders) {
      if (!startsWithNoCase(text, nameAt, header)) continue;
      std::size_t colon = skipSpaces(text, nameAt + header.size());
      if (colon >= text.size() || text[colon] != ':') continue;
      std::size_t end = text.find_first_of("\r\n", colon + 1);
      if (end == std::string_view::npos) end = text.size();
      std::string replacement(text.substr(at, nameAt - at + header.size()));
      return Match{end, replacement + ": ***"};
    }
    return std::nullopt;
  });
}

// "<password>pw</password>" becomes "<password>***</password>"; the element
// must hold text alone and close with its own name.
std::optional<Match> xmlElementAt(std::string_view text, std::size_t at) {
  if (text[at] != '<') return std::nullopt;
  auto length = secretNameBefore(text, at + 1, '>');
  if (!length) return std::nullopt;
  std::string_view name = text.substr(at + 1, *length);
  std::size_t close = text.find('<', at + 2 + *length);
  if (close == std::string_view::npos || !startsWithNoCase(text, close, "</") ||
      !startsWithNoCase(text, close + 2, name) || close + 2 + name.size() >= text.size() ||
      text[close + 2 + name.size()] != '>') {
    return std::nullopt;
  }
  std::string shown(name);
  return Match{close + 3 + name.size(), "<" + shown + ">***</" + shown + ">"};
}

// "\"token\" : \"t\"" becomes "\"token\":\"***\"".
std::optional<Match> jsonMemberAt(std::string_view text, std::size_t at) {
  if (text[at] != '"') return std::nullopt;
  auto length = secretNameBefore(text, at + 1, '"');
  if (!length) return std::nullopt;
  std::size_t colon = skipSpaces(text, at + 2 + *length);
  if (colon >= text.size() || text[colon] != ':') return std::nullopt;
  std::size_t open = skipSpaces(text, colon + 1);
  if (open >= text.size() || text[open] != '"') return std::nullopt;
  std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return Match{close + 1, "\"" + std::string(text.substr(at + 1, *length)) + "\":\"***\""};
}

bool isFieldLead(char c) {
  return c == '?' || c == '&' || c == ';' || isSpace(c);
}

// A form field or query item at the start of the text or after a separator:
// "&code=123456" becomes "&code=***".
std::optional<Match> formFieldAt(std::string_view text, std::size_t at) {
  return atStartOrAfterLead(text, at, isFieldLead, [&](std::size_t nameAt) -> std::optional<Match> {
    auto length = secretNameBefore(text, nameAt, '=');
    if (!length) return std::nullopt;
    std::size_t end = nameAt + *length + 1;
    while (end < text.size() && text[end] != '&' && !isSpace(text[end])) ++end;
    return Match{end, std::string(text.substr(at, nameAt - at + *length)) + "=***"};
  });
}

}  // namespace

bool SecretRedactor::isSecretName(const std::string& name) {
  return isOneOf(kSecretNames, name);
}

std::string SecretRedactor::redactText(const std::string& text) {
  std::string result = replaceAll(text, headerLineAt);
  result = replaceAll(result, xmlElementAt);
  result = replaceAll(result, jsonMemberAt);
  return replaceAll(result, formFieldAt);
}

std::string SecretRedactor::redactURL(const std::string& url) {
  auto query = url.find('?');
  if (query == std::string::npos) return url;
  return url.substr(0, query) + replaceAll(std::string_view(url).substr(query), formFieldAt);
}

std::string SecretRedactor::redactHeader(const std::string& name, const std::string& value) {
  return isOneOf(kSecretHeaders, name) ? mask : value;
}

std::vector<std::pair<std::string, std::string>> SecretRedactor::redactParameters(
    const std::vector<std::pair<std::string, std::string>>& parameters) {
  std::vector<std::pair<std::string, std::string>> redacted = parameters;
  for (auto& [key, value] : redacted) {
    if (isSecretName(key)) value = mask;
  }
  return redacted;
}

}  // namespace vx
