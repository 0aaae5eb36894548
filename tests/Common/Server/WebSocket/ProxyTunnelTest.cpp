#include <gtest/gtest.h>

#include "Common/Server/Http/ProxyInfo.h"
#include "Common/Server/WebSocket/ProxyTunnel.h"

namespace vx {
namespace {

// The proxy setting as the REST calls' transport reads it, so that the
// channel of a domain reaches the proxy its calls reach.
TEST(ProxyAddressTest, ReadsTheSettingAsTheRestCallsDo) {
  struct Case {
    const char* host;
    std::int64_t port;
    std::optional<std::pair<std::string, std::string>> address;
  };
  using Address = std::pair<std::string, std::string>;
  const Case cases[] = {
      {"proxy.example", 3128, Address{"proxy.example", "3128"}},
      {"proxy.example:8080", 3128, Address{"proxy.example", "8080"}},
      {"http://proxy.example", 0, Address{"proxy.example", "1080"}},
      {"HTTP://[::1]:3128/", 0, Address{"::1", "3128"}},
      {"[::1]", 8080, Address{"::1", "8080"}},
      {"::1", 8080, Address{"::1", "8080"}},
      {"", 3128, Address{ProxyInfo::placeholderHost, "3128"}},
      {"https://proxy.example", 0, std::nullopt},
      {"socks5://proxy.example", 0, std::nullopt},
      {"proxy.example", 70000, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto address = ProxyAddress::of(ProxySettings{c.host, c.port, "", ""});
    ASSERT_EQ(address.has_value(), c.address.has_value()) << c.host;
    if (address) {
      EXPECT_EQ(Address(address->host, address->port), *c.address) << c.host;
    }
  }
}

}  // namespace
}  // namespace vx
