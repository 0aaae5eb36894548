#include <gtest/gtest.h>

#include <string>

#include "Platform/Base64.h"

namespace vx::platform {
namespace {

TEST(Base64Test, EncodesAndDecodesWithPadding) {
  const struct {
    std::string plain;
    std::string encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"fooba", "Zm9vYmE="}};
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(c.plain.begin(), c.plain.end());
    EXPECT_EQ(Base64::encode(bytes), c.encoded);
    EXPECT_EQ(Base64::decode(c.encoded), bytes) << c.encoded;
  }
}

TEST(Base64Test, RefusesAnythingButCanonicalText) {
  for (const char* text :
       {"Zg=", "Zg", "Z===", "Zm9v\n", " Zm9v", "Zm9v====", "Zg==Zg==", "Zm-v", "=Zg="}) {
    EXPECT_FALSE(Base64::decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace vx::platform
