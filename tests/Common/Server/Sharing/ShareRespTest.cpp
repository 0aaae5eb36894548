/*
 * Checks how a share reply is read into a ShareResp with an optional share and an optional meta.
 * The table kFields ties each element to the member it fills, and sentForm writes such a member
 * back as the reply would carry it, so one loop can compare all fields with the fixture's texts.
 * Inside a share the read is strict and throws an XmlReadError for the first bad child, while a
 * meta that can't be read is merely absent. The document is always narrowed to its shares element
 * before fromXml is called.
 */
#include <gtest/gtest.h>

#include <variant>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/ShareResp.h"
#include "tests/fixtures/SharingReplies.h"

namespace vx {
namespace {

using testing::shareChildren;
using testing::shareChildrenXml;
using testing::shareReply;

using Field =
    std::variant<std::string ShareEntry::*, std::int64_t ShareEntry::*, bool ShareEntry::*>;

// Each element with the field it fills.
const std::pair<const char*, Field> kFields[] = {
    {"defaultpolicysharemode", &ShareEntry::defaultPolicyShareMode},
    {"defaultdisallowsharechange", &ShareEntry::defaultDisallowShareChange},
    {"shareid", &ShareEntry::shareId},
    {"sharename", &ShareEntry::shareName},
    {"sharelocation", &ShareEntry::shareLocation},
    {"readablelocation", &ShareEntry::readableLocation},
    {"shareurl", &ShareEntry::shareURL},
    {"sharedobjname", &ShareEntry::sharedObjName},
    {"ext", &ShareEntry::ext},
    {"validityperiod", &ShareEntry::validityPeriod},
    {"validityperiodts", &ShareEntry::validityPeriodTS},
    {"expired", &ShareEntry::expired},
    {"sharesizelimit", &ShareEntry::shareSizeLimit},
    {"maxdownloads", &ShareEntry::maxDownloads},
    {"downloadcount", &ShareEntry::downloadCount},
    {"allowpublicaccess", &ShareEntry::allowPublicAccess},
    {"allowpublicupload", &ShareEntry::allowPublicUpload},
    {"allowpublicviewonly", &ShareEntry::allowPublicViewOnly},
    {"allowpublicuploadonly", &ShareEntry::allowPublicUploadOnly},
    {"isdir", &ShareEntry::isDir},
    {"isvalid", &ShareEntry::isValid},
    {"createddate", &ShareEntry::createdDate},
    {"createdts", &ShareEntry::createdDateTS},
    {"allowsync", &ShareEntry::allowSync},
    {"allowshare", &ShareEntry::allowShare},
    {"shareowner", &ShareEntry::shareOwner},
    {"hidenotifications", &ShareEntry::hideNotifications},
    {"ispublicsecure", &ShareEntry::isPublicSecure},
    {"defaultfile", &ShareEntry::defaultFile},
    {"isreshare", &ShareEntry::isReshare},
    {"hidesendshareviaemail", &ShareEntry::hideSendShareViaEmail},
    {"disallowprivatesharestogroups", &ShareEntry::disallowPrivateSharesToGroups},
    {"showadvancedsharedialog", &ShareEntry::showAdvancedShareDialog},
    {"waitforapproval", &ShareEntry::waitForApproval},
    {"viewmode", &ShareEntry::viewMode},
    {"viewsize", &ShareEntry::viewSize},
    {"thumbsize", &ShareEntry::thumbSize},
    {"allowedit", &ShareEntry::allowEdit},
    {"allowdelete", &ShareEntry::allowDelete},
    {"lastaccessdts", &ShareEntry::lastAccessDts},
    {"lastaccess", &ShareEntry::lastAccess},
    {"recentactivitycount", &ShareEntry::recentActivityCount},
    {"drmwebviewer", &ShareEntry::drmWebViewer},
    {"secureview", &ShareEntry::secureView},
    {"maxaccesstimes", &ShareEntry::maxAccessTimes},
    {"successfulaccesstimes", &ShareEntry::successfulAccessTimes},
    {"expirytimestamp", &ShareEntry::expiryTimestamp},
};

// The field as the fixture writes it: texts as they are, numbers in decimal,
// truths as 1 or 0.
std::string sentForm(const ShareEntry& entry, const Field& field) {
  // The variant holds a pointer to a member, and std::visit instantiates the lambda once for each
  // of the three member types. The return type is spelled out so that all three instantiations
  // agree on std::string, including the branch that yields a character literal.
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = entry.*member;
        // decltype gives a const reference here, so the type must be decayed before it can equal
        // std::string or bool. What is left after these two is the 64-bit integer, as the variant
        // has no fourth type. Another type added to Field would fall into the last branch.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
          return value ? "1" : "0";
        } else {
          return std::to_string(value);
        }
      },
      field);
}

// A failed read gives the error's message in place of the description, so that tests can compare
// either one as a text.
std::string shareOutcomeOf(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  try {
    return ShareResp::fromXml(XmlLookup(document)["shares"]).description();
  } catch (const XmlReadError& e) {
    return e.what();
  }
}

// An XmlReadError isn't caught here and would fail the calling test, so this suits only replies
// that are expected to be readable.
ShareResp readShares(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  return ShareResp::fromXml(XmlLookup(document)["shares"]);
}

TEST(ShareRespTest, EveryOneOfTheFortySevenFieldsComesFromItsElement) {
  // The count is fixed at compile time, so a row added to or removed from the table stops the
  // build until this number is changed with it.
  static_assert(std::size(kFields) == 47);
  const ShareResp reply = readShares(shareReply());
  ASSERT_TRUE(reply.shares.has_value());
  // The loop indexes both lists with the same i, so it must not start unless they have the same
  // length.
  ASSERT_EQ(shareChildren().size(), std::size(kFields));
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const auto& [element, field] = kFields[i];
    // The names must also agree at each position, which means that kFields has to keep the
    // fixture's order. One side is made a std::string so that the texts are compared and not the
    // pointers.
    EXPECT_EQ(element, std::string(shareChildren()[i].element));
    EXPECT_EQ(sentForm(*reply.shares, field), shareChildren()[i].value) << element;
  }
  EXPECT_EQ(reply.meta, (Meta{"done", ""}));
}

TEST(ShareRespTest, AnyMissingChildFailsTheWholeReplyNamingIt) {
  // Each round builds a reply that leaves out one child, so every element of the fixture is shown
  // to be required.
  for (const auto& child : shareChildren()) {
    EXPECT_EQ(shareOutcomeOf(shareReply(shareChildrenXml(child.element))),
              "XML element shares/share/" + std::string(child.element) + " is missing");
  }
  // The fixture already sends isdir once, and a second one is an error rather than an override.
  const std::string twice = shareChildrenXml() + "<isdir>1</isdir>";
  EXPECT_EQ(shareOutcomeOf(shareReply(twice)), "XML element shares/share/isdir is repeated");
}

TEST(ShareRespTest, ValuesFollowTheTruthAndIntegerRules) {
  struct Case {
    const char* element;
    const char* text;
    std::string expected;  // the field in its sent form, or the read error
  };
  // "true" is accepted as a truth and comes back as "1" because sentForm writes it that way; "no"
  // becomes "0" and an empty truth is an error. An integer takes a sign but no space or fraction,
  // and twenty nines don't fit in 64 bits. expirytimestamp is a text field, so it may be empty or
  // hold a date, unlike createdts.
  const Case cases[] = {
      {"isdir", "1", "1"},
      {"isdir", "0", "0"},
      {"isdir", "true", "1"},
      {"isdir", "no", "0"},
      {"isdir", "", "XML element shares/share/isdir has no value"},
      {"sharesizelimit", "-1", "-1"},
      {"sharesizelimit", " 5",
       "XML element shares/share/sharesizelimit cannot be converted to Int64"},
      {"sharesizelimit", "1.5",
       "XML element shares/share/sharesizelimit cannot be converted to Int64"},
      {"sharesizelimit", "99999999999999999999",
       "XML element shares/share/sharesizelimit cannot be converted to Int64"},
      {"createdts", "1700000000", "1700000000"},
      {"expirytimestamp", "", ""},
      {"expirytimestamp", "2030-01-01", "2030-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " \"" + c.text + "\"");
    // The first argument leaves nothing out and the second gives one element another text, so that
    // the rest of the share stays readable and the outcome depends on this text alone.
    const std::string xml = shareReply(shareChildrenXml({}, {{c.element, c.text}}));
    const auto document = replytext::parseBody(xml);
    std::string outcome;
    try {
      // The page is read here and not through shareOutcomeOf, because a success must yield the
      // single field under test and not the whole description.
      const ShareResp reply = ShareResp::fromXml(XmlLookup(document)["shares"]);
      for (const auto& [element, field] : kFields) {
        // The name is compared as a std::string, since comparing two character pointers would
        // compare addresses.
        if (element == std::string(c.element)) outcome = sentForm(*reply.shares, field);
      }
    } catch (const XmlReadError& e) {
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.expected);
  }
}

TEST(ShareRespTest, MetaAndAbsentShares) {
  struct Case {
    const char* label;
    std::string xml;
    std::optional<bool> hasShare;  // none: the read fails
    std::optional<Meta> meta;
  };
  // The message is tried first and the error only when no single message can be read, so a meta
  // never carries both: with "m" and "e" the result is Meta{"m", ""}. Two messages count as
  // unreadable, which is why the error "e" is taken there and nothing is left when there is no
  // error. Two metas give none at all, and so does a meta with neither child. An empty message
  // still counts as a message.
  const Case cases[] = {
      {"only a message", "<shares><meta><message>m</message></meta></shares>", false,
       Meta{"m", ""}},
      {"only an error", "<shares><meta><error>e</error></meta></shares>", false, Meta{"", "e"}},
      {"both keep the message",
       "<shares><meta><message>m</message><error>e</error></meta></shares>", false, Meta{"m", ""}},
      {"an empty message is a meta", "<shares><meta><message/></meta></shares>", false,
       Meta{"", ""}},
      {"a meta with neither", "<shares><meta><other/></meta></shares>", false, std::nullopt},
      {"no shares element", "<commands><command><result>1</result></command></commands>", false,
       std::nullopt},
      {"no XML at all", "not xml <<", false, std::nullopt},
      {"a share", shareReply(), true, Meta{"done", ""}},
      {"two messages: the error",
       "<shares><meta><message>a</message><message>b</message><error>e</error></meta></shares>",
       false, Meta{"", "e"}},
      {"two messages and no error",
       "<shares><meta><message>a</message><message>b</message></meta></shares>", false,
       std::nullopt},
      {"two metas",
       "<shares><meta><message>a</message></meta><meta><error>e</error></meta></shares>", false,
       std::nullopt},
  };
  // A meta without a share is an ordinary result, so these reads return with an empty share
  // instead of throwing, even for a text that isn't XML.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ShareResp reply = readShares(c.xml);
    EXPECT_EQ(reply.shares.has_value(), *c.hasShare);
    EXPECT_EQ(reply.meta, c.meta);
  }
}

TEST(ShareRespTest, TextualFormNamesEveryField) {
  const std::string text = readShares(shareReply()).description();
  // Searching backwards from position 0 matches only a prefix, so the description must start with
  // this text and not just contain it.
  EXPECT_EQ(text.rfind("ShareResp(shares: ShareEntry(defaultPolicyShareMode: ", 0), 0u) << text;
  EXPECT_NE(text.find("createdDateTS: 122"), std::string::npos) << text;
  EXPECT_NE(text.find("meta: Meta(message: \"done\", error: \"\")"), std::string::npos) << text;
  // Absent parts are written as "none", which keeps them apart from a meta whose two texts are
  // empty.
  EXPECT_EQ(readShares("<shares/>").description(), "ShareResp(shares: none, meta: none)");
}

}  // namespace
}  // namespace vx
