/*
 * Checks the conversions from the backend's plain records to the reply messages that clients get.
 * Each test fills a record by hand, passes it to one conversion and compares single fields or the
 * whole message. No server or stored state takes part, so the tests don't depend on each other or
 * on their order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Backend/Handlers/SharingReplies.h"
#include "rpc/MessageEquality.h"

namespace vx {
namespace {

namespace replies = sharingReplies;

TEST(SharingRepliesTest, ModifiedTimeIsTheShortestPlainDecimalWithAPointZeroWhenWhole) {
  // The last two cases are of a size that common number formatting would write with an exponent;
  // the text must spell out all digits instead. 0.1 has no exact binary form, so it shows that the
  // shortest text that still names the value is chosen.
  const std::pair<double, const char*> cases[] = {
      {1700000000.0, "1700000000.0"},     {0.0, "0.0"},        {0.5, "0.5"},
      {1700000000.25, "1700000000.25"},   {0.1, "0.1"},        {-1.5, "-1.5"},
      {1e21, "1000000000000000000000.0"}, {1e-7, "0.0000001"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(replies::modifiedEpochText(seconds), text);
}

TEST(SharingRepliesTest, FileFlagsBecomeTheirTextsAndTheFixedFieldsStayEmpty) {
  struct Case {
    const char* name;
    FileFlags flags;
    const char* type;
    const char* texts;  // isshareable issyncable canrename canupload candownload cansetacls
  };
  // With no flags the text is "011110": not shareable, then syncable, renamable, uploadable and
  // downloadable, and no ACLs. A denial clears one of the middle four, so WriteDenied gives
  // "011010", while IsShareable and CanSetAcl set the outer two.
  const Case cases[] = {
      {"none", FileFlags(), "file", "011110"},
      {"folder", FileFlags::Directory, "dir", "011110"},
      {"read denied", FileFlags::ReadDenied, "file", "011100"},
      {"DLP protected", FileFlags::IsDLPProtected, "file", "011100"},
      {"write denied", FileFlags::WriteDenied, "file", "011010"},
      {"rename denied", FileFlags::RenameDenied, "file", "010110"},
      {"not syncable", FileFlags::NonSyncableItem, "file", "001110"},
      {"shareable with ACLs", FileFlags::IsShareable | FileFlags::CanSetAcl, "file", "111111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProviderFileExtraInfo record;
    record.name = "n";
    record.flags = c.flags;
    record.size = 0;
    record.lastmodified = 5;
    // Set on purpose, to show that the reply leaves its own field empty even when the record has a
    // value.
    record.drmwebviewer = true;
    const auto entry = replies::fileInfoReply("/as asked", record).entry();
    EXPECT_EQ(entry.type(), c.type);
    // Joining the six texts also checks their lengths: an empty field would shorten the result and
    // fail the comparison.
    const std::string texts = entry.isshareable() + entry.issyncable() + entry.canrename() +
                              entry.canupload() + entry.candownload() + entry.cansetacls();
    EXPECT_EQ(texts, c.texts);
    // The path is the one passed in, not the record's name, which is "n" here.
    EXPECT_EQ(entry.path(), "/as asked");
    EXPECT_EQ(entry.fullsize(), "0");
    EXPECT_EQ(entry.modifiedepochutc(), "5.0");
    EXPECT_EQ(entry.drmwebviewer(), "");
    EXPECT_EQ(entry.modifiedepoch(), 0);
    EXPECT_EQ(entry.order(), 0);
  }
}

TEST(SharingRepliesTest, CustomizationFieldsTakeTheRecordsValuesByPosition) {
  // The record's elements line up with the message's fields, name by name.
  const auto* descriptor = CustomizationData::descriptor();
  // Guards the loop below, which looks up each number from 1 to 73 and uses the result without a
  // null check.
  ASSERT_EQ(descriptor->field_count(), 73);
  std::size_t text = 0;
  CustomizationRecord record;
  for (int number = 1; number <= 73; ++number) {
    // Number 68 has no entry among the text fields, and the index doesn't move for it: 67 uses
    // textFields[66] and 69 uses textFields[67].
    if (number == 68) continue;
    std::string lowered = descriptor->FindFieldByNumber(number)->name();
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto& field = CustomizationRecord::textFields[text++];
    EXPECT_EQ(lowered, field.element) << number;
    // The value names the field's number, so a value that lands in the wrong message field shows
    // where it came from.
    record.*(field.field) = "v" + std::to_string(number);
  }
  record.communityedition = 9;
  const auto data = replies::customizationReply(record).data();
  EXPECT_EQ(data.devicenode(), "v1");
  EXPECT_EQ(data.accessmessage(), "v6");
  EXPECT_EQ(data.hidedirectfilepreview(), "v67");
  EXPECT_EQ(data.defaultexplorerview(), "v69");
  EXPECT_EQ(data.mobilesmartbannerdisabled(), "v73");
  EXPECT_EQ(data.communityedition(), 9);

  // An empty record still gives a data message, with every field at its default.
  const auto empty = replies::customizationReply(CustomizationRecord());
  ASSERT_TRUE(empty.has_data());
  EXPECT_TRUE(messagesEqual(empty.data(), CustomizationData()));
}

TEST(SharingRepliesTest, ShareMetaIsPresentExactlyWhenTheReplyHadOne) {
  ShareResp resp;
  EXPECT_FALSE(replies::shareReplyFromResp(resp).has_meta());
  // The message is absent and the error is given: the absent one is answered as an empty text.
  resp.meta = Meta{std::nullopt, std::string("e")};
  auto reply = replies::shareReplyFromResp(resp);
  ASSERT_TRUE(reply.has_meta());
  EXPECT_EQ(reply.meta().message(), "");
  EXPECT_EQ(reply.meta().error(), "e");
  // Both values are absent, yet the meta itself is there, so the reply must have one too.
  resp.meta = Meta{};
  EXPECT_TRUE(replies::shareReplyFromResp(resp).has_meta());

  ShareEntry entry;
  entry.validityPeriodTS = -1;
  entry.expiryTimestamp = " not a date ";
  // Exactly "1" means true; neither "true" nor a "1" with a leading space counts. The negative
  // period and the unreadable date pass through unchanged each time.
  for (const char* text : {"0", "", " 1", "true", "1"}) {
    entry.defaultDisallowShareChange = text;
    resp.shares = entry;
    reply = replies::shareReplyFromResp(resp);
    ASSERT_EQ(reply.share_size(), 1);
    EXPECT_EQ(reply.share(0).defaultdisallowsharechange(), std::string(text) == "1") << text;
    EXPECT_EQ(reply.share(0).validityperiodts(), -1);
    EXPECT_EQ(reply.share(0).expirytimestamp(), " not a date ");
  }
}

TEST(SharingRepliesTest, AbsentGroupValuesAnswerEmptyZeroAndFalse) {
  SearchGroupsGroup group;
  group.groupId = "g";
  group.groupName = "G";
  group.admins.push_back(SearchGroupsAdminResp{"ann", std::nullopt, true});
  SearchGroupsPage page;
  // The total differs from the one group listed, so it must come from the page and not from
  // counting.
  page.total = 3;
  page.groups = std::vector<SearchGroupsGroup>{group};
  const auto reply = replies::searchGroupsReply(page);
  // Holds just the values that the record carries. Comparing whole messages also catches a field
  // that the conversion fills although the record has nothing for it.
  SearchGroupsResult expected;
  expected.mutable_meta()->set_total(3);
  auto* entry = expected.add_group();
  entry->set_groupid("g");
  entry->set_groupname("G");
  auto* admin = entry->add_admins();
  admin->set_username("ann");
  admin->set_addpermission(true);
  EXPECT_TRUE(messagesEqual(reply, expected)) << reply.DebugString();
}

}  // namespace
}  // namespace vx
