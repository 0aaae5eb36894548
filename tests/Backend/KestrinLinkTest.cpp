/*
 * Reads the backend executable's dynamic section through readelf and checks that libKestrin.so.1
 * is a needed library, which the loader must find at start.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

TEST(KestrinLinkTest, BackendLoadsKestrinAtStart) {
#ifndef VX_BACKEND_EXECUTABLE_FOR_KESTRIN
  GTEST_SKIP() << "the Backend executable is not built";
#else
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen("readelf -d '" VX_BACKEND_EXECUTABLE_FOR_KESTRIN "' 2>/dev/null", "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string dynamic;
  std::array<char, 4096> buffer{};
  // A block may be partly filled, so only the bytes read are appended; 0 ends the loop.
  while (auto read = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    dynamic.append(buffer.data(), read);
  }
  EXPECT_NE(dynamic.find("(NEEDED)             Shared library: [libKestrin.so.1]"),
            std::string::npos)
      << dynamic;
#endif
}

}  // namespace
