/*
 * Parses cookies from Set-Cookie headers, checks them and writes them back out as a request's
 * Cookie value. A cookie is a map of text properties, and both the header parser and callers with
 * ready properties pass through fromProperties(), which refuses incomplete ones. Header parsing
 * first fills in the domain and path that the server left out, from the URL of the request.
 */
#include "Common/Server/Http/HTTPCookie.h"

#include <strings.h>

#include <boost/url/parse.hpp>

#include "Platform/Utf8.h"

namespace vx {
namespace {

std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

struct UrlParts {
  std::string host;
  std::string path;
};

// A URL that cannot be parsed gives empty parts. An empty host later makes fromProperties() refuse
// a cookie that names no domain itself.
UrlParts urlParts(const std::string& url) {
  auto parsed = boost::urls::parse_uri_reference(url);
  if (!parsed) return {};
  return {std::string(parsed->host()), std::string(parsed->encoded_path())};
}

// The directory of the request path, as the cookie's default path.
std::string defaultPath(const std::string& requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  auto slash = requestPath.rfind('/');
  // "/a/b" gives "/a", while "/a" gives "/".
  return slash == 0 ? "/" : requestPath.substr(0, slash);
}

}  // namespace

// Needs valid UTF-8 throughout, a name that is not empty, a value (which may be empty) and a path.
// A missing domain is taken from the host of the origin URL; without either there is no cookie.
std::optional<HTTPCookie> HTTPCookie::fromProperties(Properties properties) {
  for (const auto& [key, value] : properties) {
    if (!platform::isValidUtf8(key) || !platform::isValidUtf8(value)) return std::nullopt;
  }
  auto has = [&](const char* key) {
    return properties.count(key) != 0;
  };
  if (!has(nameKey) || properties[nameKey].empty() || !has(valueKey) || !has(pathKey)) {
    return std::nullopt;
  }
  if (!has(domainKey)) {
    if (!has(originURLKey)) return std::nullopt;
    std::string host = urlParts(properties[originURLKey]).host;
    if (host.empty()) return std::nullopt;
    properties[domainKey] = host;
  }
  if (properties[domainKey].empty()) return std::nullopt;
  return HTTPCookie(std::move(properties));
}

// Splits the header at semicolons: the first item is the name and value, the rest are attributes.
// Attribute names match in any case, unknown ones are ignored, and a repeated one overwrites the
// earlier value.
std::optional<HTTPCookie> HTTPCookie::fromSetCookie(const std::string& headerValue,
                                                    const std::string& requestURL) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The end position itself is still a valid start, so "a=1;" gives "a=1" and an empty item; the
  // step past the end then stops the loop.
  while (start <= headerValue.size()) {
    std::size_t end = headerValue.find(';', start);
    if (end == std::string::npos) end = headerValue.size();
    items.push_back(trim(headerValue.substr(start, end - start)));
    start = end + 1;
  }
  if (items.empty()) return std::nullopt;
  // Only the first equals sign separates, so "a=b=c" is the name "a" with the value "b=c".
  std::size_t eq = items[0].find('=');
  if (eq == std::string::npos) return std::nullopt;
  UrlParts origin = urlParts(requestURL);
  Properties properties;
  properties[nameKey] = trim(items[0].substr(0, eq));
  properties[valueKey] = trim(items[0].substr(eq + 1));
  properties[versionKey] = "0";
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::size_t split = items[i].find('=');
    // Without an equals sign `split` is npos and the whole item is the key, as for "Secure".
    std::string key = trim(items[i].substr(0, split));
    std::string value = split == std::string::npos ? "" : trim(items[i].substr(split + 1));
    if (strcasecmp(key.c_str(), "domain") == 0 && !value.empty()) {
      // A leading dot marks a domain that the server named: "example.com" is stored as
      // ".example.com". The default set after the loop is the bare host, so the two stay distinct.
      properties[domainKey] = value.front() == '.' ? value : "." + value;
    } else if (strcasecmp(key.c_str(), "path") == 0 && !value.empty() && value.front() == '/') {
      properties[pathKey] = value;
    } else if (strcasecmp(key.c_str(), "expires") == 0) {
      properties[expiresKey] = value;
    } else if (strcasecmp(key.c_str(), "max-age") == 0) {
      properties[maxAgeKey] = value;
    } else if (strcasecmp(key.c_str(), "secure") == 0) {
      properties[secureKey] = "TRUE";
    } else if (strcasecmp(key.c_str(), "httponly") == 0) {
      properties[httpOnlyKey] = "TRUE";
    } else if (strcasecmp(key.c_str(), "samesite") == 0) {
      properties[sameSiteKey] = value;
    }
  }
  if (properties.count(domainKey) == 0) properties[domainKey] = origin.host;
  if (properties.count(pathKey) == 0) properties[pathKey] = defaultPath(origin.path);
  return fromProperties(std::move(properties));
}

std::vector<HTTPCookie> HTTPCookie::cookiesFromHeaders(
    const std::vector<std::pair<std::string, std::string>>& headers,
    const std::string& requestURL) {
  std::vector<HTTPCookie> cookies;
  for (const auto& [name, value] : headers) {
    if (strcasecmp(name.c_str(), "Set-Cookie") != 0) continue;
    if (auto cookie = fromSetCookie(value, requestURL)) cookies.push_back(std::move(*cookie));
  }
  return cookies;
}

// Takes apart several Set-Cookie values joined by commas, though an expiry date holds a comma too.
// A comma separates only if an equals sign comes before the next semicolon or comma. In "a=1;
// expires=Wed, X GMT, b=2" the first comma is followed by another comma and stays; the second is
// followed by "b=" and splits.
std::vector<std::string> HTTPCookie::splitFoldedSetCookie(const std::string& headerValue) {
  std::vector<std::string> values;
  std::size_t start = 0;
  for (std::size_t comma = headerValue.find(','); comma != std::string::npos;
       comma = headerValue.find(',', comma + 1)) {
    // A new cookie starts with "name=" before its first attribute.
    const std::size_t next = comma + 1;
    const std::size_t first = headerValue.find_first_of("=;,", next);
    if (first == std::string::npos || headerValue[first] != '=') continue;
    values.push_back(headerValue.substr(start, comma - start));
    start = next;
  }
  // The last piece has no comma after it; an empty header therefore gives one empty string.
  values.push_back(headerValue.substr(start));
  for (auto& value : values) {
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first);
  }
  return values;
}

// Two cookies give "a=1; b=2"; no cookies give an empty string, for which CurlTransfer sends no
// Cookie line.
std::string HTTPCookie::requestHeaderValue(const std::vector<HTTPCookie>& cookies) {
  std::string header;
  for (const auto& cookie : cookies) {
    if (!header.empty()) header += "; ";
    header += cookie.name() + "=" + cookie.value();
  }
  return header;
}

// Name, domain and path together identify a cookie; the value plays no part. The comparison is
// exact, so letter case and a leading dot in the domain count.
bool HTTPCookie::sameIdentity(const HTTPCookie& other) const {
  return propertyView(nameKey) == other.propertyView(nameKey) &&
         propertyView(domainKey) == other.propertyView(domainKey) &&
         propertyView(pathKey) == other.propertyView(pathKey);
}

std::string HTTPCookie::property(const char* key) const {
  return std::string(propertyView(key));
}

// A missing property reads the same as an empty one. The view points into this cookie's map, so it
// must not outlive the cookie; property() returns a copy instead.
std::string_view HTTPCookie::propertyView(const char* key) const {
  auto it = properties_.find(key);
  return it == properties_.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace vx
