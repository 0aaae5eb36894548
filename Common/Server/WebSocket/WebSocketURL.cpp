#include "Common/Server/WebSocket/WebSocketURL.h"

#include <strings.h>

#include <boost/url/parse.hpp>

namespace vx {

std::optional<WebSocketURL> WebSocketURL::parse(const std::string& text) {
  auto parsed = boost::urls::parse_uri_reference(text);
  if (text.empty() || !parsed) return std::nullopt;
  const boost::urls::url_view& url = *parsed;
  WebSocketURL result;
  result.scheme = url.scheme();
  result.host = url.host_address();
  const bool explicitPort = url.has_port() && !url.port().empty();
  result.authority = std::string(url.encoded_host());
  if (explicitPort) result.authority += ":" + std::string(url.port());
  result.port = explicitPort ? std::string(url.port()) : (result.isSecure() ? "443" : "80");
  result.target = url.encoded_path().empty() ? "/" : std::string(url.encoded_path());
  if (url.has_query()) result.target += "?" + std::string(url.encoded_query());
  return result;
}

bool WebSocketURL::isSupported() const {
  bool knownScheme = strcasecmp(scheme.c_str(), "ws") == 0 || isSecure();
  return knownScheme && !host.empty();
}

bool WebSocketURL::isSecure() const {
  return strcasecmp(scheme.c_str(), "wss") == 0;
}

}  // namespace vx
