// A stored COOKIES value. A jar that loads must store as it was read: what
// the backend writes back is what it will read at the next start.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/Server/Http/MemoryCookieStorage.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(vx::fuzz::textOf(data, size));
  vx::fuzz::readRefusalsAllowed([&] {
    vx::MemoryCookieStorage jar(value);
    const std::string stored = jar.jsonString();
    vx::MemoryCookieStorage reread(stored);
    if (reread.jsonString() != stored || reread.cookieGeneration() != jar.cookieGeneration()) {
      std::fprintf(stderr, "COOKIES changed on a second read: %s\n", stored.c_str());
      std::abort();
    }
    jar.cookiesForURL("https://vault.example.com/");
  });
  return 0;
}
