/*
 * Checks how the info element of an authentication reply is turned into an AuthInfo. The tests
 * feed small XML texts through replytext::parseBody and then AuthInfo::fromReply, which gives an
 * empty optional when the reply has no such element. The cases fix the defaults, the mapping from
 * element to field, and the two different ways in which flags are read.
 */
#include <gtest/gtest.h>

#include "Common/Server/Model/AuthInfo.h"
#include "Common/Server/ReplyText.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

// Wraps the children in the two enclosing elements that fromReply looks for, so a test names only
// the fields it is about.
std::optional<AuthInfo> infoOf(const std::string& children) {
  const auto document = replytext::parseBody("<authenticationinfo><info>" + children +
                                             "</info></authenticationinfo>");
  return AuthInfo::fromReply(document);
}

TEST(AuthInfoTest, EmptyInfoGivesDefaults) {
  const auto info = infoOf("");
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, AuthInfo{});
}

TEST(AuthInfoTest, ReadsTextsAndFlags) {
  const auto info = infoOf(
      "<profile>p</profile><displayname>d</displayname><peerid>i</peerid>"
      "<authenticated>1</authenticated><forcepasswordchange>1</forcepasswordchange>"
      "<isguestauthenticated>1</isguestauthenticated><hash>h</hash><guesthash>g</guesthash>"
      "<guesthashurl>u</guesthashurl><isremote>1</isremote><reasoncode>7</reasoncode>"
      "<OS>o</OS><authtype>a</authtype><enablesaml>1</enablesaml><userlevel>l</userlevel>"
      "<userauthtype>t</userauthtype><samldomainsallowed>s</samldomainsallowed>"
      "<userssotype>y</userssotype><captchaenabled>1</captchaenabled>"
      "<recaptchakey>k</recaptchakey><recaptchaurl>r</recaptchaurl>"
      "<ssodirectonly>1</ssodirectonly><usercansetphonenumber>1</usercansetphonenumber>");
  ASSERT_TRUE(info);
  // The values are positional and follow the field order of AuthInfo, so a field inserted or moved
  // there must be matched here. The texts are distinct letters, which exposes a value read into
  // the wrong field.
  const AuthInfo expected{"p", "d",  "i", true, true, true, "h",  "g", "u", true, 7,   "o",
                          "a", true, "l", "t",  "s",  "y",  true, "k", "r", true, true};
  EXPECT_EQ(*info, expected);
}

struct FlagCase {
  const char* name;
  const char* children;
  bool ssodirectonly;
  bool enablesaml;
  std::int64_t reasoncode;
};

class AuthInfoFlagTest : public ::testing::TestWithParam<FlagCase> {};

// ssodirectonly is compared as text and is true for exactly "1", while enablesaml is read as a
// number that must equal 1. So "01" fails the first and passes the second, and "+1" also passes as
// a number. A reason code that cannot be read becomes 0 and does not reject the reply.
TEST_P(AuthInfoFlagTest, TextAndNumericFlagsDiffer) {
  const auto info = infoOf(GetParam().children);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ssodirectonly, GetParam().ssodirectonly) << GetParam().children;
  EXPECT_EQ(info->enablesaml, GetParam().enablesaml) << GetParam().children;
  EXPECT_EQ(info->reasoncode, GetParam().reasoncode) << GetParam().children;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AuthInfoFlagTest,
    ::testing::Values(
        FlagCase{"TextFlagOne", "<ssodirectonly>1</ssodirectonly>", true, false, 0},
        FlagCase{"TextFlagTrueIsFalse", "<ssodirectonly>true</ssodirectonly>", false, false, 0},
        FlagCase{"TextFlagYesIsFalse", "<ssodirectonly>yes</ssodirectonly>", false, false, 0},
        FlagCase{"LeadingZeroFailsTheTextFlagPassesTheNumber",
                 "<ssodirectonly>01</ssodirectonly><enablesaml>01</enablesaml>", false, true, 0},
        FlagCase{"NumericFlagPlusOne", "<enablesaml>+1</enablesaml>", false, true, 0},
        FlagCase{"NumericFlagTwoIsFalse", "<enablesaml>2</enablesaml>", false, false, 0},
        FlagCase{"UnreadableReasonCodeIsZero", "<reasoncode>abc</reasoncode>", false, false, 0}),
    test::NameOfCase());

// An info element at the root is not enough, since it must sit inside authenticationinfo; text
// that is not XML gives no value either, without an exception.
TEST(AuthInfoTest, RepliesWithoutInfoGiveNone) {
  for (const char* body : {"<authenticationinfo/>", "<info/>", "nope"}) {
    const auto document = replytext::parseBody(body);
    EXPECT_FALSE(AuthInfo::fromReply(document)) << body;
  }
}

}  // namespace
}  // namespace vx
