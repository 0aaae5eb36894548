/*
 * Checks the strict Base64 codec in both directions and the more lenient decoder for the URL-safe
 * alphabet.
 */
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
  // Wrong fill, line breaks, spaces, text after the fill and the URL-safe alphabet are each
  // refused; nothing is skipped or repaired.
  for (const char* text :
       {"Zg=", "Zg", "Z===", "Zm9v\n", " Zm9v", "Zm9v====", "Zg==Zg==", "Zm-v", "=Zg="}) {
    EXPECT_FALSE(Base64::decode(text).has_value()) << text;
  }
}

TEST(Base64Test, URLSafeTextTakesFillOrNone) {
  const struct {
    const char* text;
    std::optional<std::string> plain;
  } cases[] = {
      {"Zg", "f"},
      {"Zg==", "f"},
      {"Zm8", "fo"},
      {"Zm8=", "fo"},
      {"", ""},
      {"-_8", "\xfb\xff"},
      {"Zg=", "f"},
      {"Zg===", std::nullopt},
      {"Z", std::nullopt},
      {"+/8", std::nullopt},
      {"Zm 8", std::nullopt},
      {"Zg\n", std::nullopt},
  };
  for (const auto& c : cases) {
    auto decoded = Base64::decodeURLSafe(c.text);
    // The flags are compared first, so the value is read just where both sides have one. "Zg="
    // passes here though the strict decoder refuses it, while "Zg===" has too much fill for
    // either.
    ASSERT_EQ(decoded.has_value(), c.plain.has_value()) << c.text;
    if (decoded) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.plain) << c.text;
    }
  }
}

}  // namespace
}  // namespace vx::platform
