#include "Common/Server/SecretRedactor.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <regex>

namespace vx {
namespace {

constexpr std::array<const char*, 10> kSecretNames{
    "password",  "dsc",      "code",        "token",       "sharepassword",
    "rtm_token", "clientid", "newpassword", "oldpassword", "upgrade_token"};

constexpr std::array<const char*, 4> kSecretHeaders{"cookie", "set-cookie", "authorization",
                                                    "proxy-authorization"};

const std::string& namesAlternation() {
  static const std::string alternation = [] {
    std::string text;
    for (const char* name : kSecretNames) {
      if (!text.empty()) text += "|";
      text += name;
    }
    return text;
  }();
  return alternation;
}

const std::regex& formPattern() {
  static const std::regex pattern("(^|[?&\\s;])(" + namesAlternation() + ")=([^&\\s]*)",
                                  std::regex::icase);
  return pattern;
}

const std::regex& xmlPattern() {
  static const std::regex pattern("<(" + namesAlternation() + ")>[^<]*</\\1>", std::regex::icase);
  return pattern;
}

const std::regex& jsonPattern() {
  static const std::regex pattern("\"(" + namesAlternation() + ")\"\\s*:\\s*\"[^\"]*\"",
                                  std::regex::icase);
  return pattern;
}

const std::regex& headerPattern() {
  static const std::regex pattern(
      "(^|[\\r\\n])(cookie|set-cookie|authorization|proxy-authorization)\\s*:[^\\r\\n]*",
      std::regex::icase);
  return pattern;
}

}  // namespace

bool SecretRedactor::isSecretName(const std::string& name) {
  return std::any_of(kSecretNames.begin(), kSecretNames.end(),
                     [&](const char* secret) { return strcasecmp(secret, name.c_str()) == 0; });
}

std::string SecretRedactor::redactText(const std::string& text) {
  std::string result = std::regex_replace(text, headerPattern(), "$1$2: ***");
  result = std::regex_replace(result, xmlPattern(), "<$1>***</$1>");
  result = std::regex_replace(result, jsonPattern(), "\"$1\":\"***\"");
  return std::regex_replace(result, formPattern(), "$1$2=***");
}

std::string SecretRedactor::redactURL(const std::string& url) {
  auto query = url.find('?');
  if (query == std::string::npos) return url;
  return url.substr(0, query) + std::regex_replace(url.substr(query), formPattern(), "$1$2=***");
}

std::string SecretRedactor::redactHeader(const std::string& name, const std::string& value) {
  bool secret = std::any_of(kSecretHeaders.begin(), kSecretHeaders.end(), [&](const char* header) {
    return strcasecmp(header, name.c_str()) == 0;
  });
  return secret ? mask : value;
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
