#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/system/error_code.hpp>
#include <optional>
#include <string>

#include "Common/Server/Http/ProxySettings.h"
#include "Common/Server/WebSocket/WebSocketURL.h"

namespace vx {

// Where a connection through an HTTP proxy goes first, read from the proxy
// setting as the REST client's transport reads it: "host", "host:port",
// "http://host[:port]", a bracketed or bare IPv6 address; the setting's port
// when the text names none, else 1080; an empty host is the placeholder that
// never resolves. None for a proxy of another scheme (https, socks), which
// the push channel cannot speak to.
struct ProxyAddress {
  // A name, or an address without brackets.
  std::string host;
  std::string port;

  static std::optional<ProxyAddress> of(const ProxySettings& proxy);
};

// The proxy's answers that refuse a tunnel: the value is the HTTP status, or
// `notHttp` for an answer that is no HTTP reply to the request.
const boost::system::error_category& proxyTunnelCategory();
inline constexpr int notHttp = 1;

// Asks the proxy at the other end of `tcp` for a tunnel to the URL's host and
// port (HTTP CONNECT, with the proxy's Basic credentials when it has any).
// The bytes that follow a success are the tunnel's.
boost::asio::awaitable<boost::system::error_code> openProxyTunnel(boost::beast::tcp_stream& tcp,
                                                                  const ProxySettings& proxy,
                                                                  const WebSocketURL& target);

}  // namespace vx
