/*
 * Checks what parseEventJSON makes of a WebSocket frame's text, and that a failed parse leaves
 * exactly one log line while a frame that is passed over leaves none. Each parsed result is
 * flattened by outcome() into one string, so a table row can state the whole result, absent
 * members included. The first table covers welcome texts, pushes, events and malformed input; a
 * second one pins down how numeric timestamps become text. Log lines are counted only for the
 * first table.
 */
#include <gtest/gtest.h>

#include "Common/Server/WebSocket/WebSocketEventsParser.h"
#include "tests/Common/Utilities/LogLinesCapture.h"

namespace vx {
namespace {

// Log text counted after each parse in the first table. It must keep matching the parser's own
// message, or the rows that expect silence would pass without checking anything.
constexpr const char* kParserError = "Failed to parse ws response: ";

// What a frame's text parses to, as one comparable line.
std::string outcome(const std::optional<ResponseType>& parsed) {
  // An empty optional becomes a plain word, so a row can expect failure with the same kind of
  // string it uses for success.
  if (!parsed) return "nothing";
  if (const auto* push = std::get_if<PushResponseData>(&*parsed)) return "push " + push->pingid;
  if (const auto* welcome = std::get_if<std::string>(&*parsed)) return "welcome " + *welcome;
  // With the two other alternatives ruled out above, the variant must hold an event. std::get
  // throws std::bad_variant_access if it holds something else, which fails the test.
  const EventDetails& event = std::get<EventResponseData>(*parsed).event;
  std::string line = "event " + event.event_id + " at " + event.event_timestamp;
  line += " path " + event.path.value_or("(none)");
  // Absent and empty are kept apart: a missing or null list ends the line with "shares (none)",
  // while an empty array gives "shares []".
  if (!event.shares) return line + " shares (none)";
  line += " shares [";
  for (const auto& share : *event.shares) {
    // Each share ends in two flags and a semicolon, with a dash for a right that is not given: /a
    // with download but no upload is written as "/a d-;".
    line +=
        share.shared_path + (share.can_download ? " d" : " -") + (share.can_upload ? "u;" : "-;");
  }
  return line + "]";
}

struct ParseCase {
  const char* name;
  const char* text;
  const char* expected;
  // True when the parse must log one failure line. A result of "nothing" does not settle this,
  // since some frames are dropped silently.
  bool parserLogs;
};

class ParseEventJSONTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseEventJSONTest, GivesTheMessageOrNothing) {
  // Built before the parse so that a line logged during it is counted.
  testing::LogLinesCapture log;
  EXPECT_EQ(outcome(parseEventJSON(GetParam().text)), GetParam().expected);
  EXPECT_EQ(log.count(kParserError), GetParam().parserLogs ? 1u : 0u);
}

// An event left open just before its timestamp value. The caller adds a bare number and three
// closing braces: for the event, the data object and the whole frame.
const char* kLock = R"({"event_id":"LOCK_FILE","event_timestamp":)";

// A row's first string becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores. Among the rows giving "nothing", a frame whose data is null, a
// number or an array is dropped silently, but an object under data that yields no valid event is
// logged. One bad share fails the whole event instead of being left out.
INSTANTIATE_TEST_SUITE_P(
    Frames, ParseEventJSONTest,
    ::testing::Values(
        ParseCase{"WelcomeIgnoresOtherMembers", R"({"type":"x","data":"hello","n":1})",
                  "welcome hello", false},
        ParseCase{"PushWithFurtherStringMembers", R"({"data":{"pingid":"7","from":"srv"}})",
                  "push 7", false},
        ParseCase{"NumericPingIdIsTriedAsEvent", R"({"data":{"pingid":7}})", "nothing", true},
        ParseCase{"PingIdBesideAnEventIsAnEvent",
                  R"({"data":{"pingid":"7","event":{"event_id":"X","event_timestamp":"t"}}})",
                  "event X at t path (none) shares (none)", false},
        ParseCase{"WholeNumberTimestampGetsFraction",
                  R"({"data":{"event":{"event_id":"LOCK_FILE","event_timestamp":17}}})",
                  "event LOCK_FILE at 17.0 path (none) shares (none)", false},
        ParseCase{"FractionalTimestampStaysShortest",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":2.5}}})",
                  "event E at 2.5 path (none) shares (none)", false},
        ParseCase{"StringTimestampUnchanged",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":"2024-05-01T10:00:00Z"}}})",
                  "event E at 2024-05-01T10:00:00Z path (none) shares (none)", false},
        ParseCase{"MissingTimestampFails", R"({"data":{"event":{"event_id":"E"}}})", "nothing",
                  true},
        ParseCase{"BooleanTimestampFails",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":true}}})", "nothing", true},
        ParseCase{"NullPathAndSharesAreAbsent",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":"t","path":null,)"
                  R"("shares":null}}})",
                  "event E at t path (none) shares (none)", false},
        ParseCase{"PathAndShares",
                  R"({"data":{"event":{"event_id":"UNLOCK_FILE","event_timestamp":"t",)"
                  R"("path":"/a/b.txt","shares":[{"shared_path":"/a","can_download":true,)"
                  R"("can_upload":false}]}}})",
                  "event UNLOCK_FILE at t path /a/b.txt shares [/a d-;]", false},
        ParseCase{"EmptySharesArrayIsPresent",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":"t","shares":[]}}})",
                  "event E at t path (none) shares []", false},
        ParseCase{"ShareWithoutCanUploadFailsTheMessage",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":"t","shares":[)"
                  R"({"shared_path":"/a","can_download":true}]}}})",
                  "nothing", true},
        ParseCase{"NumericBooleanFailsTheMessage",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":"t","shares":[)"
                  R"({"shared_path":"/a","can_download":1,"can_upload":true}]}}})",
                  "nothing", true},
        ParseCase{"NumericPathFails",
                  R"({"data":{"event":{"event_id":"E","event_timestamp":"t","path":3}}})",
                  "nothing", true},
        ParseCase{"NumericEventIdFails",
                  R"({"data":{"event":{"event_id":5,"event_timestamp":"t"}}})", "nothing", true},
        ParseCase{"NullEventFails", R"({"data":{"event":null}})", "nothing", true},
        ParseCase{"ObjectWithoutEventFails", R"({"data":{"other":"x","n":1}})", "nothing", true},
        ParseCase{"NullDataIsNothingWithoutLog", R"({"data":null})", "nothing", false},
        ParseCase{"NumberDataIsNothing", R"({"data":12})", "nothing", false},
        ParseCase{"ArrayDataIsNothing", R"({"data":["a"]})", "nothing", false},
        ParseCase{"NoDataIsNothing", R"({"event":{}})", "nothing", false},
        ParseCase{"TopLevelArrayIsNothingWithoutLog", R"([{"data":"hello"}])", "nothing", false},
        ParseCase{"BareStringIsAReaderError", R"("hello")", "nothing", true},
        ParseCase{"BareNumberIsAReaderError", "17", "nothing", true},
        ParseCase{"NotJson", "{data: hello", "nothing", true},
        ParseCase{"EmptyText", "", "nothing", true}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Thirteen digits stay well below 2^53, so a double holds the number exactly and the text may
// differ only by the added ".0". The table's tests are registered under the prefix Frames, so this
// plain test can share their suite name.
TEST(ParseEventJSONTest, LargeTimestampsKeepEveryDigit) {
  auto parsed = parseEventJSON(std::string(R"({"data":{"event":)") + kLock + "1714557600123}}}");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(std::get<EventResponseData>(*parsed).event.event_timestamp, "1714557600123.0");
}

struct TimestampCase {
  // Pasted into the frame without quotes, so it must be a valid JSON number.
  const char* number;
  const char* stored;
};

class NumberTimestampTest : public ::testing::TestWithParam<TimestampCase> {};

// Round numbers are where the shortest form would rather take an exponent.
TEST_P(NumberTimestampTest, IsStoredAsPlainDecimal) {
  auto parsed =
      parseEventJSON(std::string(R"({"data":{"event":)") + kLock + GetParam().number + "}}}");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(std::get<EventResponseData>(*parsed).event.event_timestamp, GetParam().stored);
}

// 1.7e9 and 1700000000 end up as the same text, so the spelling used in the frame does not show in
// the stored value. Zero gets a fraction too, and 0.001 must not turn into an exponent either.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberTimestampTest,
                         ::testing::Values(TimestampCase{"1700000000", "1700000000.0"},
                                           TimestampCase{"1735776000000", "1735776000000.0"},
                                           TimestampCase{"1000000", "1000000.0"},
                                           TimestampCase{"1.7e9", "1700000000.0"},
                                           TimestampCase{"1767000000.5", "1767000000.5"},
                                           TimestampCase{"0.001", "0.001"},
                                           TimestampCase{"-1000000", "-1000000.0"},
                                           TimestampCase{"0", "0.0"}));

TEST(PushResponseDataTest, DescriptionNamesTypeFieldAndQuotedValue) {
  EXPECT_EQ(PushResponseData{"7"}.description(), "PushResponseData(pingid: \"7\")");
}

}  // namespace
}  // namespace vx
