/*
 * Feeds small strings tables to the parser and looks up one key in each. Every row goes through
 * the same parse and lookup, and a table that cannot be parsed shows itself only by the key being
 * missing, since no error is reported here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/StringsTable.h"

namespace vx::platform {
namespace {

struct ReadCase {
  const char* name;
  const char* text;
  const char* key;
  // Holds nullopt when the lookup must find nothing, which differs from finding an empty text.
  std::optional<std::string> expected;
};

class StringsTableReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StringsTableReadTest, FindsTheTextOfTheKey) {
  const auto& c = GetParam();
  EXPECT_EQ(StringsTable::parse(c.text).text(c.key), c.expected);
}

// Raw literals pass the backslashes to the parser untouched. In UnicodeEscapes, \UD83D\UDE00 is a
// surrogate pair that must join into U+1F600, the four bytes F0 9F 98 80. Rows for syntax errors
// mostly ask for an entry that is well formed itself, to show that it is lost too.
INSTANTIATE_TEST_SUITE_P(
    Tables, StringsTableReadTest,
    ::testing::Values(
        ReadCase{"Plain", R"("A" = "one"; "B" = "two";)", "B", "two"},
        ReadCase{"CommentsAndByteOrderMark",
                 "\xEF\xBB\xBF/* block */\n// line\n\"A\" /* inside */ = \"one\";\n", "A", "one"},
        ReadCase{"Escapes", R"("A" = "say \"hi\"\n\ttab \\ end";)", "A",
                 "say \"hi\"\n\ttab \\ end"},
        ReadCase{"UnicodeEscapes", R"("A" = "\U00e4 \U20AC \UD83D\UDE00";)", "A",
                 "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        ReadCase{"Utf8Text", "\"A\" = \"l\xC3\xA4uft\";", "A", "l\xC3\xA4uft"},
        ReadCase{"BareKey", "APP_KEY = \"bare\";", "APP_KEY", "bare"},
        ReadCase{"LaterEntryWins", R"("A" = "one"; "A" = "two";)", "A", "two"},
        ReadCase{"MissingKey", R"("A" = "one";)", "B", std::nullopt},
        // A syntax error anywhere leaves the whole table empty.
        ReadCase{"MissingSemicolon", R"("A" = "one" "B" = "two";)", "B", std::nullopt},
        ReadCase{"UnterminatedString", R"("A" = "one)", "A", std::nullopt},
        ReadCase{"UnterminatedComment", R"("A" = "one"; /* open)", "A", std::nullopt},
        ReadCase{"LoneLowSurrogate", R"("A" = "one"; "B" = "\UDE00";)", "A", std::nullopt},
        ReadCase{"ValueThatIsNoText", R"("A" = "one"; "B" = ("two");)", "A", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::platform
