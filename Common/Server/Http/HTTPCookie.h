#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// One cookie as a set of text properties, keyed by the platform's raw cookie
// property names ("Name", "Value", "Domain", "Path", "Secure", ...), so that
// stored COOKIES values stay readable everywhere.
class HTTPCookie {
 public:
  using Properties = std::map<std::string, std::string>;

  static constexpr const char* nameKey = "Name";
  static constexpr const char* valueKey = "Value";
  static constexpr const char* domainKey = "Domain";
  static constexpr const char* pathKey = "Path";
  static constexpr const char* secureKey = "Secure";
  static constexpr const char* httpOnlyKey = "HttpOnly";
  static constexpr const char* expiresKey = "Expires";
  static constexpr const char* maxAgeKey = "Max-Age";
  static constexpr const char* originURLKey = "OriginURL";
  static constexpr const char* versionKey = "Version";
  static constexpr const char* sameSiteKey = "SameSite";

  // A cookie needs a name, a value, a path and a domain (or an origin URL to
  // take the domain from), all of them text; none without them. A property
  // that is not UTF-8 (a cookie value may hold no such byte) refuses the
  // cookie, which could otherwise never be stored as text.
  static std::optional<HTTPCookie> fromProperties(Properties properties);
  // The cookie of one Set-Cookie header value received from `requestURL`.
  static std::optional<HTTPCookie> fromSetCookie(const std::string& headerValue,
                                                 const std::string& requestURL);
  // Every cookie that the Set-Cookie lines among `headers` set.
  static std::vector<HTTPCookie> cookiesFromHeaders(
      const std::vector<std::pair<std::string, std::string>>& headers,
      const std::string& requestURL);
  // The Set-Cookie values folded into one header value with commas, as a
  // header dictionary holds several of them; the comma of an Expires date
  // does not split.
  static std::vector<std::string> splitFoldedSetCookie(const std::string& headerValue);
  // The value of a Cookie request header carrying these cookies.
  static std::string requestHeaderValue(const std::vector<HTTPCookie>& cookies);

  const Properties& properties() const { return properties_; }
  std::string name() const { return property(nameKey); }
  std::string value() const { return property(valueKey); }
  std::string domain() const { return property(domainKey); }
  std::string path() const { return property(pathKey); }
  bool isSecure() const { return properties_.count(secureKey) != 0; }
  // Same name, domain and path: the identity for replacement and deletion.
  bool sameIdentity(const HTTPCookie& other) const;
  bool operator==(const HTTPCookie& other) const { return properties_ == other.properties_; }

 private:
  explicit HTTPCookie(Properties properties) : properties_(std::move(properties)) {}
  std::string property(const char* key) const;
  std::string_view propertyView(const char* key) const;

  Properties properties_;
};

}  // namespace vx
