#pragma once

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>
#include <string>

namespace vx {

// The TLS trust of every connection to the server, the same for the REST
// client and the WebSocket channel: the system's certificate authorities
// plus the extra CA file of `HttpSession`, the peer always verified.
class ClientTlsContext {
 public:
  // Fails (sets `error`) when the trusted authorities cannot be loaded, so a
  // broken extra CA file fails the connection instead of widening trust.
  static boost::asio::ssl::context make(boost::system::error_code& error);

  // Sends the host as server name (for a DNS name) and makes the handshake
  // fail unless the certificate names that host or IP address.
  static bool expectHost(SSL* ssl, const std::string& host);
};

}  // namespace vx
