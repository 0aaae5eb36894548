/*
 * Checks that lowercasing covers letters beyond ASCII and passes bytes that are not valid UTF-8
 * through unchanged.
 */
#include <gtest/gtest.h>

#include "Common/Utilities/LowerCased.h"

namespace vx {
namespace {

TEST(LowerCasedTest, LowersEveryLetterAndKeepsBytesThatAreNoUtf8) {
  EXPECT_EQ(lowercased("HTTPS://VX.Example.COM/Path"), "https://vx.example.com/path");
  EXPECT_EQ(lowercased("J\xC3\x9CRGEN \xC3\x84\xC3\x96"), "j\xC3\xBCrgen \xC3\xA4\xC3\xB6");
  EXPECT_EQ(lowercased("\xCE\xA9mega"), "\xCF\x89mega");
  // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  EXPECT_EQ(lowercased("A\xFF"
                       "B\xC3"),
            "a\xFF"
            "b\xC3");
  EXPECT_EQ(lowercased(""), "");
}

}  // namespace
}  // namespace vx
