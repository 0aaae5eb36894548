// The Set-Cookie headers of a reply: folded values split, each read as a
// cookie of the request's URL, and the jar's Cookie header built from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Common/Server/Http/HTTPCookie.h"
#include "Common/Server/Http/MemoryCookieStorage.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string requestURL = "https://vault.example.com:8443/core/loginguest";
  const std::string header(vx::fuzz::textOf(data, size));
  vx::fuzz::readRefusalsAllowed([&] {
    std::vector<std::pair<std::string, std::string>> lines;
    for (auto& value : vx::HTTPCookie::splitFoldedSetCookie(header)) {
      vx::HTTPCookie::fromSetCookie(value, requestURL);
      lines.emplace_back("Set-Cookie", std::move(value));
    }
    vx::MemoryCookieStorage jar;
    jar.storeCookies(vx::HTTPCookie::cookiesFromHeaders(lines, requestURL));
    vx::HTTPCookie::requestHeaderValue(jar.cookiesForURL(requestURL));
    jar.jsonString();
  });
  return 0;
}
