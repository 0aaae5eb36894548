#pragma once

#include <optional>
#include <string>

namespace vx {

// The parts of a WebSocket address that a connection needs.
struct WebSocketURL {
  std::string scheme;
  // A name, or an address without brackets.
  std::string host;
  std::string port;
  // Host and port as they go into the Host header.
  std::string authority;
  // Path and query, "/" at least.
  std::string target;

  // None when the text is not a URL at all.
  static std::optional<WebSocketURL> parse(const std::string& text);
  // ws or wss (in any letter case) with a host; another URL fails to connect.
  bool isSupported() const;
  bool isSecure() const;
};

}  // namespace vx
