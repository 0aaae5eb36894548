#pragma once

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>
#include <memory>
#include <optional>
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
  // The same trust as make(), one context for every connection that holds it
  // while the extra CA file stays the same: each context keeps the authorities
  // it has loaded in memory. A context that failed to load is the caller's alone.
  static std::shared_ptr<boost::asio::ssl::context> shared(boost::system::error_code& error);

  // Sends the host as server name (for a DNS name) and makes the handshake
  // fail unless the certificate names that host or IP address.
  static bool expectHost(SSL* ssl, const std::string& host);

 private:
  static boost::asio::ssl::context make(const std::optional<std::string>& caFile,
                                        boost::system::error_code& error);
};

}  // namespace vx
