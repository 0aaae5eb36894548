#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vx {

// Masks what must never reach a log: passwords, device codes, two-factor codes
// and tokens, cookies and credentials headers.
class SecretRedactor {
 public:
  static constexpr const char* mask = "***";

  // Form fields, query items, XML elements, JSON members and header lines that
  // carry a secret, anywhere in the text.
  static std::string redactText(const std::string& text);
  static std::string redactURL(const std::string& url);
  static std::string redactHeader(const std::string& name, const std::string& value);
  static std::vector<std::pair<std::string, std::string>> redactParameters(
      const std::vector<std::pair<std::string, std::string>>& parameters);
  // Whether a parameter or element of that name carries a secret.
  static bool isSecretName(const std::string& name);
};

}  // namespace vx
