/*
 * Checks how one page of a group search is read. Unlike a read that throws, parseSearchGroupsReply
 * is expected to go on past bad input: an unreadable total becomes 0, an unreadable optional field
 * is absent, and a group or admin without its required elements is left out. The tests compare
 * whole groups first and then take the total, the list and the optional fields one rule at a time.
 */
#include <gtest/gtest.h>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/SearchGroupsPage.h"

namespace vx {
namespace {

SearchGroupsPage readGroups(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  return parseSearchGroupsReply(document);
}

TEST(SearchGroupsPageTest, ReadsEveryGroupFieldAndItsAdmins) {
  const SearchGroupsPage page = readGroups(
      "<groups><meta><total>42</total></meta>"
      "<group><groupid>g1</groupid><groupname>One</groupname><emailid>e@x</emailid>"
      "<createdon>2024-01-01</createdon><createdonts>1704067200</createdonts>"
      "<autosyncgroup>1</autosyncgroup><removemembersonsync>1</removemembersonsync>"
      "<disablemembersonsync>true</disablemembersonsync><everyonegroup>0</everyonegroup>"
      "<membercount>12</membercount><admins>"
      "<admin><username>ann</username><deletepermission>1</deletepermission>"
      "<addpermission>0</addpermission></admin>"
      "<admin><deletepermission>1</deletepermission></admin>"
      "<admin><username>ben</username></admin></admins></group>"
      "<group><groupid></groupid><groupname>Two</groupname></group></groups>");
  EXPECT_EQ(page.total, 42);
  ASSERT_TRUE(page.groups.has_value());
  ASSERT_EQ(page.groups->size(), 2u);
  // The values stand in field order, not in the order of the reply. autosyncgroup and
  // everyonegroup are kept as the texts "1" and "0", while the two flags between them are
  // booleans, and "true" gives false because only "1" counts. The second admin has no username and
  // is left out; ben has one but no permissions, so both of his are absent.
  const SearchGroupsGroup expected{"g1",
                                   "One",
                                   "e@x",
                                   "2024-01-01",
                                   1704067200,
                                   "1",
                                   true,
                                   false,
                                   "0",
                                   12,
                                   {{"ann", true, false}, {"ben", std::nullopt, std::nullopt}}};
  EXPECT_EQ(page.groups->at(0), expected);
  // An empty groupid is still an id, so the group is kept. Fields not listed in the braces take
  // their defaults, which is what the missing elements must give.
  EXPECT_EQ(page.groups->at(1), (SearchGroupsGroup{"", "Two"}));
}

TEST(SearchGroupsPageTest, TotalIsADecimalOrZero) {
  // A sign is accepted, so "+5" is 5 and "-1" stays negative. The whole text must be a number,
  // which rules out "1 2", and the twenty nines exceed a signed 64-bit integer. All failures give
  // 0, the same as a reply without a total, so a caller can't tell them apart.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"<meta><total>+5</total></meta>", 5},
      {"<meta><total>-1</total></meta>", -1},
      {"<meta><total></total></meta>", 0},
      {"<meta><total>abc</total></meta>", 0},
      {"<meta><total>1 2</total></meta>", 0},
      {"<meta><total>99999999999999999999</total></meta>", 0},
      {"<meta/>", 0},
      {"", 0},
  };
  for (const auto& [meta, total] : cases) {
    EXPECT_EQ(readGroups("<groups>" + std::string(meta) + "</groups>").total, total) << meta;
  }
}

TEST(SearchGroupsPageTest, NoListWithoutGroupElementsAndUnreadableGroupsLeftOut) {
  struct Case {
    const char* label;
    std::string xml;
    // None stands for a reply without any group element, and an empty vector for one that had
    // groups but no readable one.
    std::optional<std::vector<std::string>> ids;
  };
  const Case cases[] = {
      {"meta only", "<groups><meta><total>3</total></meta></groups>", std::nullopt},
      {"no XML", "nothing", std::nullopt},
      {"the only group lacks an id", "<groups><group><groupname>n</groupname></group></groups>",
       std::vector<std::string>{}},
      {"one lacks a name",
       "<groups><group><groupid>a</groupid><groupname>A</groupname></group>"
       "<group><groupid>b</groupid></group>"
       "<group><groupid>c</groupid><groupname>C</groupname></group></groups>",
       std::vector<std::string>{"a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SearchGroupsPage page = readGroups(c.xml);
    // Presence is compared before anything is dereferenced. When a list is expected, a missing one
    // ends the test here; when none is expected, the loop goes on to the next case.
    ASSERT_EQ(page.groups.has_value(), c.ids.has_value());
    if (!c.ids) continue;
    std::vector<std::string> ids;
    for (const auto& group : *page.groups) ids.push_back(group.groupId);
    EXPECT_EQ(ids, *c.ids);
  }
}

TEST(SearchGroupsPageTest, FlagsAreTrueOnlyForOneAndNumbersAbsentWhenUnreadable) {
  struct Case {
    const char* children;
    std::optional<bool> removeMembersOnSync;
    std::optional<std::int64_t> memberCount;
    std::optional<std::int64_t> createdOnTimestamp;
  };
  // A flag has three outcomes: "1" is true, any other text shown here is false, and a missing
  // element is absent. A number has two: in the third row "x" leaves the member count absent while
  // the 7 beside it is still read, so one bad field doesn't spoil the group.
  const Case cases[] = {
      {"<removemembersonsync>1</removemembersonsync><membercount>12</membercount>", true, 12,
       std::nullopt},
      {"<removemembersonsync>0</removemembersonsync><membercount/>", false, std::nullopt,
       std::nullopt},
      {"<removemembersonsync>true</removemembersonsync><membercount>x</membercount>"
       "<createdonts>7</createdonts>",
       false, std::nullopt, 7},
      {"<createdonts></createdonts>", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const SearchGroupsPage page =
        readGroups("<groups><group><groupid>g</groupid><groupname>n</groupname>" +
                   std::string(c.children) + "</group></groups>");
    const SearchGroupsGroup& group = page.groups->at(0);
    EXPECT_EQ(group.removeMembersOnSync, c.removeMembersOnSync) << c.children;
    EXPECT_EQ(group.memberCount, c.memberCount) << c.children;
    EXPECT_EQ(group.createdOnTimestamp, c.createdOnTimestamp) << c.children;
    // None of the cases sends an admins element, and that gives an empty list rather than an
    // absent one.
    EXPECT_TRUE(group.admins.empty());
  }
}

}  // namespace
}  // namespace vx
