/*
 * Checks how the XML of a folder-list reply becomes a SyncFolderList, and how the status text
 * inside a folder is split into pairs. The status cases call StatusSet::parse directly with one
 * text per row, while the folder tests first run the reply through replytext::parseBody and hand
 * the document to fromReply or refusesAccount. A reply that holds no usable list is expected as an
 * empty optional, not as an exception.
 */
#include <gtest/gtest.h>

#include "Common/Server/Model/SyncFolderList.h"
#include "Common/Server/ReplyText.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

struct StatusSetCase {
  const char* name;
  const char* wire;
  std::vector<StatusSetItem> items;
  const char* description;
};

class StatusSetParseTest : public ::testing::TestWithParam<StatusSetCase> {};

// The text written back is compared as well as the pairs, because description() gives a normalized
// form: "server,+5;b,-3" comes back as "server,5;b,-3".
TEST_P(StatusSetParseTest, KeepsWellFormedPairsInOrder) {
  const auto set = StatusSet::parse(GetParam().wire);
  EXPECT_EQ(set.items, GetParam().items) << GetParam().wire;
  EXPECT_EQ(set.description(), GetParam().description) << GetParam().wire;
}

// Empty parts don't count when an entry is judged, so "server,,12" is still a pair. "server,12,3"
// has three parts and "server" has one, and both are left out without harming the entry after
// them. A pair whose number can't be read is kept, with -1 as its number.
INSTANTIATE_TEST_SUITE_P(
    Wire, StatusSetParseTest,
    ::testing::Values(
        StatusSetCase{"TwoPairsInOrder",
                      "server,12;local,7",
                      {{"server", 12}, {"local", 7}},
                      "server,12;local,7"},
        StatusSetCase{"EmptyEntriesSkipped", ";;server,12;;", {{"server", 12}}, "server,12"},
        StatusSetCase{"EntriesNotAPairSkipped", "server,12,3;server;x,1", {{"x", 1}}, "x,1"},
        StatusSetCase{
            "EmptyPartsBetweenCommasSkipped", "server,,12", {{"server", 12}}, "server,12"},
        StatusSetCase{"UnreadableNumberIsMinusOne", "server,abc", {{"server", -1}}, "server,-1"},
        StatusSetCase{
            "SignedNumbers", "server,+5;b,-3", {{"server", 5}, {"b", -3}}, "server,5;b,-3"},
        StatusSetCase{"EmptyText", "", {}, ""}),
    test::NameOfCase());

// The document goes out of scope on return, so the tests look at the list after its source is
// gone.
std::optional<SyncFolderList> listOf(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  return SyncFolderList::fromReply(document);
}

TEST(SyncFolderListTest, ReadsFoldersInReplyOrder) {
  const auto list = listOf(
      "<syncfolders><meta><allowsync>1</allowsync></meta>"
      "<syncfolder><name>/EXTERNAL/a</name><statusset>server,12;local,7</statusset>"
      "<skipdetect>1</skipdetect><teamfolderaccount>team</teamfolderaccount>"
      "<teamfolder>1</teamfolder></syncfolder>"
      "<syncfolder><name>/EXTERNAL/b</name><teamfolderaccount/></syncfolder>"
      "<syncfolder/></syncfolders>");
  // A failed ASSERT leaves the test here, before the lines below dereference an empty optional.
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->allowsync);
  ASSERT_EQ(list->folders.size(), 3u);
  EXPECT_EQ(list->folders[0].name, "/EXTERNAL/a");
  EXPECT_EQ(list->folders[0].statusset.description(), "server,12;local,7");
  EXPECT_TRUE(list->folders[0].skipdetect);
  EXPECT_EQ(list->folders[0].teamfolderaccount, "team");
  EXPECT_TRUE(list->folders[0].teamfolder);
  // An empty teamfolderaccount element gives an empty text, while a folder without the element
  // gives nullopt. A missing name makes no such difference and reads as an empty text.
  EXPECT_EQ(list->folders[1].teamfolderaccount, "");
  EXPECT_EQ(list->folders[2].teamfolderaccount, std::nullopt);
  EXPECT_EQ(list->folders[2].name, "");
  EXPECT_FALSE(list->folders[2].teamfolder);
}

TEST(SyncFolderListTest, AllowSyncIsFalseOnlyForZero) {
  const auto denied = listOf(
      "<syncfolders><meta><allowsync>0</allowsync></meta>"
      "<syncfolder><name>a</name></syncfolder></syncfolders>");
  ASSERT_TRUE(denied);
  EXPECT_FALSE(denied->allowsync);
  // A denied sync doesn't empty the list; the folder is still returned.
  EXPECT_EQ(denied->folders.size(), 1u);
  // The flag is compared with 0 and not read as a word, so the text "false" gives true.
  const auto other = listOf("<syncfolders><meta><allowsync>false</allowsync></meta></syncfolders>");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->allowsync);
}

TEST(SyncFolderListTest, RepliesWithoutMetaGiveNone) {
  EXPECT_FALSE(listOf("<syncfolders><syncfolder><name>a</name></syncfolder></syncfolders>"));
  EXPECT_FALSE(listOf("garbage"));
}

// The message in the meta decides alone; the well-formed folder beside it doesn't turn the refusal
// into a list.
TEST(SyncFolderListTest, BadAccountIsARefusalEvenWithFolders) {
  const auto document = replytext::parseBody(
      "<syncfolders><meta><message>Bad Account</message></meta>"
      "<syncfolder><name>a</name></syncfolder></syncfolders>");
  EXPECT_TRUE(SyncFolderList::refusesAccount(document));
  const auto other =
      replytext::parseBody("<syncfolders><meta><message>fine</message></meta></syncfolders>");
  EXPECT_FALSE(SyncFolderList::refusesAccount(other));
}

}  // namespace
}  // namespace vx
