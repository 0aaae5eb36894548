/*
 * Works out where a proxy is to be reached and, over a connection already made to it, asks for a
 * tunnel to the target. ProxyAddress::of() comes first and does no I/O; openProxyTunnel() then
 * sends one CONNECT request and reads one answer. Transport errors are returned unchanged, while
 * refusals use a category of their own.
 */
#include "Common/Server/WebSocket/ProxyTunnel.h"

#include <strings.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/parse.hpp>
#include <span>

#include "Platform/Base64.h"

namespace vx {
namespace {

namespace http = boost::beast::http;

// curl's port for an HTTP proxy that names none.
constexpr const char* kDefaultProxyPort = "1080";
// A proxy's answer to CONNECT is a status line and a few headers.
constexpr std::uint32_t kAnswerLimit = 16 * 1024;

// Values are HTTP statuses except for notHttp, which is 1 and so cannot collide with a three-digit
// status.
class ProxyTunnelCategory final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "proxy tunnel"; }
  std::string message(int value) const override {
    if (value == notHttp) return "the proxy's answer is no HTTP reply";
    if (value == 407) return "the proxy refused the credentials (status 407)";
    return "the proxy refused the tunnel (status " + std::to_string(value) + ")";
  }
};

// Zero and negative numbers count as no port: 0 gives 1080, 3128 gives 3128, and 70000 gives none.
std::optional<std::string> settingPort(std::int64_t port) {
  if (port <= 0) return kDefaultProxyPort;
  if (port > 65535) return std::nullopt;
  return std::to_string(port);
}

}  // namespace

std::optional<ProxyAddress> ProxyAddress::of(const ProxySettings& proxy) {
  std::string text = proxy.transportHost();
  const auto fallbackPort = settingPort(proxy.port);
  // A port setting out of range rejects the proxy even when the host text names a port itself.
  if (!fallbackPort) return std::nullopt;
  if (const auto schemeEnd = text.find("://"); schemeEnd != std::string::npos) {
    if (strcasecmp(text.substr(0, schemeEnd).c_str(), "http") != 0) return std::nullopt;
    text.erase(0, schemeEnd + 3);
  }
  // The view that the parser returns points into this text.
  const std::string uri = "http://" + text;
  const auto parsed = boost::urls::parse_uri(uri);
  if (!parsed || parsed->host_address().empty()) return std::nullopt;
  // A text such as "proxy:" has a port part that is empty, and takes the fallback port;
  // "proxy:3128" keeps 3128.
  const bool namesPort = parsed->has_port() && !parsed->port().empty();
  return ProxyAddress{std::string(parsed->host_address()),
                      namesPort ? std::string(parsed->port()) : *fallbackPort};
}

const boost::system::error_category& proxyTunnelCategory() {
  static const ProxyTunnelCategory category;
  return category;
}

boost::asio::awaitable<boost::system::error_code> openProxyTunnel(boost::beast::tcp_stream& tcp,
                                                                  const ProxySettings& proxy,
                                                                  const WebSocketURL& target) {
  // CONNECT names its target as host:port. An IPv6 address needs brackets there, as in [::1]:443,
  // or its colons would run into the port's.
  const std::string authority = bracketedIfIPv6(target.host) + ":" + target.port;
  http::request<http::empty_body> request{http::verb::connect, authority, 11};
  request.set(http::field::host, authority);
  // Either part alone is enough to send the header; a user name without a password is encoded as
  // "name:".
  if (!proxy.userName.empty() || !proxy.password.empty()) {
    const std::string credentials = proxy.userName + ":" + proxy.password;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(credentials.data());
    request.set(http::field::proxy_authorization,
                "Basic " + platform::Base64::encode(std::span(bytes, credentials.size())));
  }
  boost::system::error_code error;
  auto redirect = boost::asio::redirect_error(boost::asio::use_awaitable, error);
  co_await http::async_write(tcp, request, redirect);
  if (error) co_return error;

  // The limit applies to the buffer and to the parser's header, so an endless answer ends in an
  // error and not in growing memory.
  boost::beast::flat_buffer buffer(kAnswerLimit);
  http::response_parser<http::empty_body> answer;
  answer.header_limit(kAnswerLimit);
  // The answer to CONNECT has no body: what follows a success is the tunnel's.
  answer.skip(true);
  co_await http::async_read(tcp, buffer, answer, redirect);
  // bad_version serves only to get at Beast's HTTP category: any error in it, such as a malformed
  // status line or a connection closed before an answer, becomes notHttp.
  if (error && error.category() == make_error_code(http::error::bad_version).category()) {
    co_return boost::system::error_code(notHttp, proxyTunnelCategory());
  }
  if (error) co_return error;
  const unsigned status = answer.get().result_int();
  // Any 2xx status opens the tunnel. A 407 divides to 4 and is returned with 407 as its value, for
  // which message() has its own text.
  if (status / 100 != 2) {
    co_return boost::system::error_code(static_cast<int>(status), proxyTunnelCategory());
  }
  // The server speaks only once the client has: bytes here came from the proxy.
  if (buffer.size() != 0) co_return boost::system::error_code(notHttp, proxyTunnelCategory());
  co_return boost::system::error_code();
}

}  // namespace vx
