/*
 * Checks how a group-access reply is read, field by field, and how the read fails.
 * parseGroupAccessReply throws an XmlReadError for the first element it can't read, so one bad
 * group costs the whole reply and no partial list is returned. The helper group() builds one
 * well-formed group whose name and read elements can be replaced, and outcomeOf turns either
 * result into a text to compare.
 */
#include <gtest/gtest.h>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/GroupAccessForShare.h"

namespace vx {
namespace {

std::string group(const std::string& id, const std::string& name = "<groupname>G</groupname>",
                  const std::string& read = "<read>1</read>") {
  return "<group><groupid>" + id + "</groupid>" + name + read +
         "<write>0</write><sync>T</sync><share>0</share><download>1</download>"
         "<disallowdelete>0</disallowdelete><allowmanage>yes</allowmanage></group>";
}

// The description of a successful read and the message of a failed one come back through the same
// string, so a table row needs just one expected text for both.
std::string outcomeOf(const std::string& groups,
                      const std::string& meta = "<ispublic>0</ispublic>") {
  const auto document =
      replytext::parseBody("<groups><meta>" + meta + "</meta>" + groups + "</groups>");
  try {
    return parseGroupAccessReply(document).description();
  } catch (const XmlReadError& e) {
    return e.what();
  }
}

TEST(GroupAccessForShareTest, ReadsGroupsInDocumentOrderFieldByField) {
  const auto document =
      replytext::parseBody("<groups><meta><ispublic>1</ispublic></meta>" + group("g1") +
                           group("g2", "<groupname></groupname>", "<read>0</read>") + "</groups>");
  const GroupAccessForShare access = parseGroupAccessReply(document);
  // The seven flags stand in the order read, write, sync, share, download, disallowdelete,
  // allowmanage. With the fixed children of group(), "T" and "yes" count as true just as "1" does.
  const GroupAccess first{"g1", "G", true, false, true, false, true, false, true};
  // An empty groupname is accepted as an empty name, whereas an empty read element is an error in
  // the test below.
  const GroupAccess second{"g2", "", false, false, true, false, true, false, true};
  EXPECT_EQ(access, (GroupAccessForShare{true, {first, second}}));
  EXPECT_NE(access, (GroupAccessForShare{true, {second, first}}));
}

TEST(GroupAccessForShareTest, TheFirstUnreadableElementFailsTheWholeReply) {
  struct Case {
    const char* label;
    std::string groups;
    std::string meta;
    std::string outcome;
  };
  // Indexes in the messages count from 0, so a fault in the second group is reported as group[1].
  // For the repeated id, substr(7) cuts the opening <group> tag off the helper's text, which
  // leaves two groupid elements inside one group.
  const Case cases[] = {
      {"public, no groups", "", "<ispublic>1</ispublic>",
       "GroupAccessForShare(isPublic: true, groups: [])"},
      {"no ispublic", group("g1"), "", "XML element groups/meta/ispublic is missing"},
      {"a group without a name", group("g1") + group("g2", ""), "<ispublic>1</ispublic>",
       "XML element groups/group[1]/groupname is missing"},
      {"an empty read", group("g1", "<groupname>G</groupname>", "<read/>"),
       "<ispublic>1</ispublic>", "XML element groups/group[0]/read has no value"},
      {"a repeated id", "<group><groupid>again</groupid>" + group("g1").substr(7),
       "<ispublic>1</ispublic>", "XML element groups/group[0]/groupid is repeated"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcomeOf(c.groups, c.meta), c.outcome) << c.label;
}

}  // namespace
}  // namespace vx
