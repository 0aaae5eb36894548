/*
 * Checks trimming and removal of whitespace on UTF-8 text, with multi-byte members of the set and
 * malformed bytes among the inputs.
 */
#include <gtest/gtest.h>

#include "Common/Utilities/UnicodeWhitespace.h"

namespace vx {
namespace {

TEST(UnicodeWhitespaceTest, TrimsEveryMemberOfTheSetAtBothEndsAndNothingElse) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {" \t\r\n\v\fa b\n", "a b"},
      {"\u00a0\u2028\u2029\u3000\u1680\u2000\u200a\u202f\u205f\u0085a\u00a0", "a"},
      // A zero-width space and a byte-order mark are no whitespace.
      {"\u200ba\ufeff", "\u200ba\ufeff"},
      {"   ", ""},
      {"", ""},
      // Malformed bytes stop the trimming and stay.
      {" \xff a \xe2\x80 ", "\xff a \xe2\x80"},
      {"\xa0"
       "a",
       "\xa0"
       "a"},
  };
  for (const auto& c : cases) {
    // In the last case \xa0 is a bare byte, not the two-byte U+00A0, so it has to stay.
    EXPECT_EQ(trimmingWhitespaceAndNewlines(c.text), c.trimmed) << c.text;
  }
}

TEST(UnicodeWhitespaceTest, RemovesEveryMemberOfTheSetWhereverItStands) {
  EXPECT_EQ(removingWhitespaceAndNewlines(" >= 23.1\t\u00a0,\n< 24\u2028"), ">=23.1,<24");
  // The expected literal is split because a hex escape would take the b as a further digit.
  EXPECT_EQ(removingWhitespaceAndNewlines("a\xff b"),
            "a\xff"
            "b");
  EXPECT_EQ(removingWhitespaceAndNewlines(""), "");
}

}  // namespace
}  // namespace vx
