#include <gtest/gtest.h>

#include "Common/Server/WebSocket/WebSocketURL.h"

namespace vx {
namespace {

// "host port authority target supported", or "no URL".
std::string parts(const std::string& text) {
  auto url = WebSocketURL::parse(text);
  if (!url) return "no URL";
  return url->host + " " + url->port + " " + url->authority + " " + url->target +
         (url->isSupported() ? " supported" : " unsupported");
}

TEST(WebSocketURLTest, SplitsWhatAConnectionNeeds) {
  const std::pair<const char*, const char*> cases[] = {
      {"wss://127.0.0.1:8443/ws?client=1", "127.0.0.1 8443 127.0.0.1:8443 /ws?client=1 supported"},
      {"WSS://push.example.com", "push.example.com 443 push.example.com / supported"},
      {"ws://realtime.invalid/", "realtime.invalid 80 realtime.invalid / supported"},
      {"wss://[::1]:9/a", "::1 9 [::1]:9 /a supported"},
      {"wss://host:/a", "host 443 host /a supported"},
      {"https://push.example.com/ws", "push.example.com 80 push.example.com /ws unsupported"},
      {"wss:///ws", " 443  /ws unsupported"},
      {"relative/path", " 80  relative/path unsupported"},
      {"wss://bad host/ws", "no URL"},
      {"", "no URL"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parts(text), expected) << text;
}

}  // namespace
}  // namespace vx
