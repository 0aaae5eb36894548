/*
 * Checks how a status reply is read into a VXSystemStatus: where the status element must sit,
 * which element fills which field, and what a field holds when its text is missing or unreadable.
 * Most tests pass only the children of the status element to statusWith, which wraps them in the
 * outer elements and goes through statusOf. Tests about the outer structure call statusOf
 * themselves, since there an empty optional is the expected result.
 */
#include <gtest/gtest.h>

#include "Common/Server/Model/VXSystemStatus.h"
#include "Common/Server/ReplyText.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

std::optional<VXSystemStatus> statusOf(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  return VXSystemStatus::fromReply(document);
}

// ASSERT_TRUE can't be used in a function that returns a value, so a missing status is recorded
// with EXPECT_TRUE and a default one is returned. The test is then already marked as failed, and
// the caller can go on without dereferencing an empty optional.
VXSystemStatus statusWith(const std::string& children) {
  const auto status = statusOf("<xml><status>" + children + "</status></xml>");
  EXPECT_TRUE(status.has_value());
  return status.value_or(VXSystemStatus{});
}

TEST(VXSystemStatusTest, EmptyStatusGivesAllDefaults) {
  const auto status = statusWith("");
  EXPECT_EQ(status, VXSystemStatus{});
  // Not all defaults are zero or empty: the share mode starts at 1 and canSearchOtherUsers at the
  // text "1".
  EXPECT_EQ(status.shareMode, 1);
  EXPECT_EQ(status.canSearchOtherUsers, "1");
  EXPECT_EQ(status.appVersion, "");
  EXPECT_FALSE(status.realTimeEnabled);
  EXPECT_EQ(status.rmcLevel, 0);
}

TEST(VXSystemStatusTest, ReadsEveryField) {
  const auto status = statusWith(
      "<appversion>23.1.0</appversion><sdkversion>s</sdkversion><baseversion>b</baseversion>"
      "<apilevel>7</apilevel><peerid>p</peerid><displayname>Alice</displayname><OS>Linux</OS>"
      "<oem>o</oem><licensedtill>2030</licensedtill><teamfolderenabled>1</teamfolderenabled>"
      "<teamfoldername>Team</teamfoldername><teamfolderaccount>ta</teamfolderaccount>"
      "<showsharedfiles>1</showsharedfiles><email>a@b.c</email><rmclevel>4</rmclevel>"
      "<mediasync>1</mediasync><mediasyncstorepath>/m</mediasyncstorepath>"
      "<syncapilevel>2</syncapilevel><allownetworkfoldersync>1</allownetworkfoldersync>"
      "<disablemyfiles>1</disablemyfiles><networkfoldername>Net</networkfoldername>"
      "<currentprofile>cp</currentprofile><realtimeenabled>1</realtimeenabled>"
      "<calendartype>greg</calendartype><timeformat>HH:mm</timeformat>"
      "<dateformat>dd.MM</dateformat><uploadrestrictions>exe,bat</uploadrestrictions>"
      "<sharemode>3</sharemode><sharecount>9</sharecount>"
      "<createaccountonshareinvite>1</createaccountonshareinvite>"
      "<drmwebviewer>1</drmwebviewer><drmviewermaxfilesizemb>50</drmviewermaxfilesizemb>"
      "<cansearchotherusers>0</cansearchotherusers><newinvitations>2</newinvitations>"
      "<mandatorypasswordprotectedshare>1</mandatorypasswordprotectedshare>");
  // The reply's values are chosen to differ from the known defaults, such as 3 for a share mode of
  // 1 and "0" for a canSearchOtherUsers of "1". A field that was never filled therefore breaks the
  // single comparison at the end. A new field needs both an element above and a line here.
  VXSystemStatus expected;
  expected.appVersion = "23.1.0";
  expected.sdkVersion = "s";
  expected.baseVersion = "b";
  expected.apiLevel = "7";
  expected.peerId = "p";
  expected.displayName = "Alice";
  expected.os = "Linux";
  expected.oem = "o";
  expected.licensedTill = "2030";
  expected.teamFolderEnabled = true;
  expected.teamFolderName = "Team";
  expected.teamFolderAccount = "ta";
  expected.showSharedFiles = true;
  expected.email = "a@b.c";
  expected.rmcLevel = 4;
  expected.mediaSync = true;
  expected.mediaSyncStorePath = "/m";
  expected.syncApiLevel = 2;
  expected.allowNetworkFolderSync = true;
  expected.disableMyFiles = true;
  expected.networkFolderName = "Net";
  expected.currentProfile = "cp";
  expected.realTimeEnabled = true;
  expected.calendarType = "greg";
  expected.timeFormat = "HH:mm";
  expected.dateFormat = "dd.MM";
  // The element is called uploadrestrictions, so the field can't be found by searching for the
  // element's name.
  expected.disallowedFileExtensionsString = "exe,bat";
  expected.shareMode = 3;
  expected.shareCount = 9;
  expected.createAccountOnShareInvite = true;
  expected.drmWebViewer = true;
  expected.drmViewerMaxFileSizeMb = 50;
  // This one stays a text although it looks like a flag, so "0" is a value here and not false.
  expected.canSearchOtherUsers = "0";
  expected.newInvitations = 2;
  expected.mandatoryPasswordProtectedShare = true;
  EXPECT_EQ(status, expected);
}

// A row states all five values, not just the one its text is about. Fields that the children don't
// mention must hold their defaults, which are false, 1, 0, 0 and 0 in this order.
struct FieldCase {
  const char* name;
  const char* children;
  bool realTimeEnabled;
  std::int64_t shareMode;
  std::int64_t shareCount;
  std::int64_t rmcLevel;
  std::int64_t syncApiLevel;
};

class VXSystemStatusValueTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(VXSystemStatusValueTest, FlagsAndNumbersFollowTheirRules) {
  const auto& param = GetParam();
  const auto status = statusWith(param.children);
  EXPECT_EQ(status.realTimeEnabled, param.realTimeEnabled) << param.children;
  EXPECT_EQ(status.shareMode, param.shareMode) << param.children;
  EXPECT_EQ(status.shareCount, param.shareCount) << param.children;
  EXPECT_EQ(status.rmcLevel, param.rmcLevel) << param.children;
  EXPECT_EQ(status.syncApiLevel, param.syncApiLevel) << param.children;
}

// A flag is true only for the exact text "1", so "01", " 1" and "true" are false. A number must be
// a decimal from its first character to its last, with an optional sign: "+3" gives 3 and "-2"
// gives -2, while " 2", "5 ", "0x10" and "1.5" leave the default. 9223372036854775808 is one more
// than a signed 64-bit integer can hold, so it counts as unreadable too.
INSTANTIATE_TEST_SUITE_P(
    Texts, VXSystemStatusValueTest,
    ::testing::Values(
        FieldCase{"FlagTrueIsFalse", "<realtimeenabled>true</realtimeenabled>", false, 1, 0, 0, 0},
        FieldCase{"FlagOne", "<realtimeenabled>1</realtimeenabled>", true, 1, 0, 0, 0},
        FieldCase{"FlagLeadingZeroIsFalse", "<realtimeenabled>01</realtimeenabled>", false, 1, 0, 0,
                  0},
        FieldCase{"FlagLeadingSpaceIsFalse", "<realtimeenabled> 1</realtimeenabled>", false, 1, 0,
                  0, 0},
        FieldCase{"UnreadableNumbersKeepTheirDefaults",
                  "<sharemode>abc</sharemode><sharecount>abc</sharecount>", false, 1, 0, 0, 0},
        FieldCase{"PlusSignReadLeadingSpaceNot",
                  "<rmclevel>+3</rmclevel><syncapilevel> 2</syncapilevel>", false, 1, 0, 3, 0},
        FieldCase{"HexAndFractionUnread", "<rmclevel>0x10</rmclevel><sharecount>1.5</sharecount>",
                  false, 1, 0, 0, 0},
        FieldCase{"MinusReadTrailingSpaceNot",
                  "<sharemode>-2</sharemode><sharecount>5 </sharecount>", false, -2, 0, 0, 0},
        FieldCase{"NumberBeyondRangeUnread", "<rmclevel>9223372036854775808</rmclevel>", false, 1,
                  0, 0, 0},
        FieldCase{"EmptyNumberKeepsItsDefault", "<sharemode></sharemode>", false, 1, 0, 0, 0}),
    test::NameOfCase());

// XML names are case-sensitive, and a lower-case os element is simply ignored rather than taken as
// a second spelling.
TEST(VXSystemStatusTest, OnlyUpperCaseOSFillsOs) {
  EXPECT_EQ(statusWith("<os>linux</os>").os, "");
  EXPECT_EQ(statusWith("<OS>linux</OS>").os, "linux");
}

TEST(VXSystemStatusTest, OnlyTheFirstStatusIsRead) {
  const auto status = statusOf(
      "<xml><status><appversion>1</appversion></status>"
      "<status><appversion>2</appversion></status></xml>");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->appVersion, "1");
}

// The first body holds a well-formed status, but as the root and not under an xml element, which
// is enough to give none. The others lack the status or aren't XML, down to the empty body.
TEST(VXSystemStatusTest, RepliesWithoutXmlStatusGiveNone) {
  for (const char* body :
       {"<status><appversion>1</appversion></status>", "<xml/>", "not xml at all", ""}) {
    EXPECT_FALSE(statusOf(body).has_value()) << body;
  }
}

}  // namespace
}  // namespace vx
