/*
 * Checks how share activity entries are read, in order, into ShareActivityItem values.
 * parseShareActivityReply neither throws nor drops an entry in these tests: what can't be read
 * becomes an absent field, and a reply without entries gives an empty vector.
 */
#include <gtest/gtest.h>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/ShareActivityItem.h"

namespace vx {
namespace {

std::vector<ShareActivityItem> readActivities(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  return parseShareActivityReply(document);
}

TEST(ShareActivityItemTest, ReadsEveryFieldOfEveryEntryInOrder) {
  const auto items = readActivities(
      "<shareactivities><shareactivity><actioncode>7</actioncode><how>web</how><ip>10.0.0.1</ip>"
      "<misc>m</misc><name>f.txt</name><path>/a/f.txt</path><sharetoemail>b@x</sharetoemail>"
      "<shareid>s1</shareid><when>2024-01-01 10:00</when><who>ann</who>"
      "<shareemailto>ignored</shareemailto></shareactivity>"
      "<shareactivity><who></who></shareactivity><shareactivity/></shareactivities>");
  ASSERT_EQ(items.size(), 3u);
  // The address comes from sharetoemail; the similar shareemailto element sent with this entry
  // fills nothing.
  EXPECT_EQ(items[0], (ShareActivityItem{7, "web", "10.0.0.1", "m", "f.txt", "/a/f.txt", "b@x",
                                         "s1", "2024-01-01 10:00", "ann"}));
  EXPECT_EQ(items[1].who, "");
  // An empty who element is an empty text and a missing one is absent, so the two entries are not
  // equal.
  EXPECT_NE(items[1], items[2]);
  EXPECT_EQ(items[2], ShareActivityItem{});
}

TEST(ShareActivityItemTest, ActionCodeIsADecimalOrAbsentAndNothingFails) {
  // The text must be a decimal from end to end, with an optional sign. So "+7" is 7, but a leading
  // space, a trailing letter, a lone sign or a value beyond 64 bits gives none.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"7", 7},
      {"+7", 7},
      {"-3", -3},
      {"", std::nullopt},
      {" 7", std::nullopt},
      {"7a", std::nullopt},
      {"+", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, code] : cases) {
    const auto items =
        readActivities("<shareactivities><shareactivity><actioncode>" + std::string(text) +
                       "</actioncode></shareactivity></shareactivities>");
    // The entry must be there even when its code is unreadable; at() throws if it was dropped.
    EXPECT_EQ(items.at(0).actioncode, code) << "\"" << text << "\"";
  }
  EXPECT_TRUE(readActivities("<other/>").empty());
  EXPECT_TRUE(readActivities("not xml").empty());
  EXPECT_TRUE(readActivities("<shareactivities/>").empty());
}

}  // namespace
}  // namespace vx
