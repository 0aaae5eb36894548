#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string>

namespace vx {

// Where the server's real-time channel is and the token that opens it, from
// "/core/rtmconnect".
struct WebSocketInfo {
  // Used when the server names no channel: a ws address whose host can never
  // resolve, so the channel simply fails to open.
  static constexpr const char* placeholderURL = "ws://realtime.invalid/";

  std::string url = placeholderURL;
  std::string token;

  // The first rtm_connect/rtm element; none when the reply has no such element
  // (also when it was not XML).
  static std::optional<WebSocketInfo> fromReply(const pugi::xml_document& reply);
  bool operator==(const WebSocketInfo&) const = default;
};

}  // namespace vx
