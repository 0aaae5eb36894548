#pragma once

#include <cstdint>
#include <string>

namespace vx {

// The HTTP proxy of a session as the transport applies it.
struct ProxySettings {
  std::string host;
  std::int64_t port = 0;
  std::string userName;
  std::string password;

  // The host as a transport takes it: an empty one would switch the proxy off
  // and send the requests straight to the server, so it is the placeholder
  // that never resolves; a bare IPv6 address goes in brackets, as its colons
  // would otherwise be read as a port separator.
  std::string transportHost() const;
};

// A host name or address as it goes before ":port": an IPv6 address in brackets.
std::string bracketedIfIPv6(const std::string& host);

}  // namespace vx
