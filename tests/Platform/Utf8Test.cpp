/*
 * Runs the UTF-8 validator over a table of well-formed and malformed byte strings, naming the
 * failing row by its label.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Utf8.h"

namespace vx::platform {
namespace {

TEST(Utf8Test, AcceptsWellFormedTextAndRefusesOverlongFormsSurrogatesAndTruncation) {
  struct Case {
    const char* label;
    std::string bytes;
    bool valid;
  };
  // The limits are tested from both sides: F4 8F BF BF is U+10FFFF and passes, while F4 90 80 80
  // would be 0x110000. E9 announces three bytes, so it fails at the end of the text.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "plain & simple", true},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"overlong slash in two bytes", "\xC0\xAF", false},
      {"overlong in three bytes", "\xE0\x80\xAF", false},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", false},
      {"surrogate half", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lone continuation byte", "\x80", false},
      {"truncated sequence", "ok\xE2\x82", false},
      {"latin-1 byte", "caf\xE9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.label;
  }
}

}  // namespace
}  // namespace vx::platform
