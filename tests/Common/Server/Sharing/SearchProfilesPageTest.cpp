/*
 * Checks how a profile search reply is read into profiles and an optional meta.
 * parseSearchProfilesReply treats a reply without a profiles element as an empty page, but throws
 * an XmlReadError once a profile or the meta it finds can't be read. Most profiles are built from
 * kRequired, to which a test appends the optional elements it is about. outcomeOf turns a page or
 * an error into one text for the table of failures.
 */
#include <gtest/gtest.h>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/SearchProfilesPage.h"

namespace vx {
namespace {

// The five elements are enough for a profile to be read without error; the tests rely on nothing
// else being needed.
const char* kRequired =
    "<userid>u1</userid><username>ann</username><emailid>a@x</emailid>"
    "<displayname>Ann</displayname><hasprofileimage>1</hasprofileimage>";

std::string outcomeOf(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  try {
    const SearchProfilesPage page = parseSearchProfilesReply(document);
    return std::to_string(page.profiles.size()) + " profiles, " +
           (page.meta ? "a meta" : "no meta");
  } catch (const XmlReadError& e) {
    return e.what();
  }
}

TEST(SearchProfilesPageTest, ReadsEveryProfileAndMetaField) {
  const auto document = replytext::parseBody(
      "<profiles><profile>" + std::string(kRequired) +
      "<sizelimit>100</sizelimit><status>2</status><isexternal>1</isexternal><phone>555</phone>"
      "<inviteallowed>1</inviteallowed><invitenotallowederror>no</invitenotallowederror>"
      "<emailtemplate>tpl</emailtemplate></profile>"
      "<meta><showemailpreview>1</showemailpreview><sendemail>0</sendemail>"
      "<inviteallowed>1</inviteallowed><inviteNotAllowedError>nope</inviteNotAllowedError>"
      "<newuseremailtemplate>new</newuseremailtemplate><phonenumberrequired>1"
      "</phonenumberrequired><displaynamerequired>0</displaynamerequired></meta>"
      "<meta><showemailpreview>9</showemailpreview><sendemail>9</sendemail></meta></profiles>");
  const SearchProfilesPage page = parseSearchProfilesReply(document);
  // The size limit comes before the image flag in the type although the reply sends them the other
  // way round, so these values must follow the type's order. hasprofileimage is kept as the text
  // "1", whereas isexternal becomes a boolean and inviteallowed a number.
  const SearchProfilesProfileResp ann{"u1", "ann", "a@x", "Ann", 100,  "1",
                                      2,    true,  "555", 1,     "no", "tpl"};
  ASSERT_EQ(page.profiles.size(), 1u);
  EXPECT_EQ(page.profiles[0], ann);
  // The second meta, with nines in its fields, is ignored; only the first one counts.
  EXPECT_EQ(page.meta, (SearchProfilesMetaResp{1, 0, 1, "nope", "new", 1, 0}));
}

TEST(SearchProfilesPageTest, OptionalFieldsAbsentSizeLimitZeroAndMixedCaseMeta) {
  // The conversion to std::string is needed for the first use, since two character pointers can't
  // be added. By the second use the left side is already a string.
  const auto document = replytext::parseBody(
      "<profiles><profile>" + std::string(kRequired) + "</profile><profile>" + kRequired +
      "<sizelimit>abc</sizelimit></profile><meta><showemailpreview>0</showemailpreview>"
      "<sendemail>1</sendemail><invitenotallowederror>x</invitenotallowederror></meta></profiles>");
  const SearchProfilesPage page = parseSearchProfilesReply(document);
  ASSERT_EQ(page.profiles.size(), 2u);
  EXPECT_EQ(page.profiles[0], (SearchProfilesProfileResp{"u1", "ann", "a@x", "Ann", 0, "1"}));
  // An unreadable size limit falls back to 0, the same as a missing one, and doesn't fail the read
  // as an unreadable status does.
  EXPECT_EQ(page.profiles[1].sizeLimit, 0);
  // Only the mixed-case name fills the meta's field.
  EXPECT_EQ(page.meta->inviteNotAllowedError, std::nullopt);
}

TEST(SearchProfilesPageTest, AnUnreadableProfileOrMetaFailsTheWholeReply) {
  struct Case {
    const char* label;
    std::string xml;
    std::string outcome;
  };
  const std::string required = kRequired;
  // The first two rows show that no profiles element and no XML are both plain empty pages. In the
  // other rows the message gives the path with an index from 0, and the reason: missing, empty,
  // repeated or not convertible. An optional element such as phone may be left out, but when
  // present it must be single, and isexternal must also have a value.
  const Case cases[] = {
      {"no profiles element", "<other/>", "0 profiles, no meta"},
      {"no XML", "not xml", "0 profiles, no meta"},
      {"status abc", "<profiles><profile>" + required + "<status>abc</status></profile></profiles>",
       "XML element profiles/profile[0]/status cannot be converted to Int64"},
      {"no displayname",
       "<profiles><profile><userid>u</userid><username>n</username><emailid>e</emailid>"
       "<hasprofileimage>0</hasprofileimage></profile></profiles>",
       "XML element profiles/profile[0]/displayname is missing"},
      {"isexternal empty", "<profiles><profile>" + required + "<isexternal/></profile></profiles>",
       "XML element profiles/profile[0]/isexternal has no value"},
      {"phone repeated",
       "<profiles><profile>" + required + "<phone>1</phone><phone>2</phone></profile></profiles>",
       "XML element profiles/profile[0]/phone is repeated"},
      {"meta without sendemail",
       "<profiles><meta><showemailpreview>1</showemailpreview></meta></profiles>",
       "XML element profiles/meta[0]/sendemail is missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcomeOf(c.xml), c.outcome) << c.label;
}

}  // namespace
}  // namespace vx
