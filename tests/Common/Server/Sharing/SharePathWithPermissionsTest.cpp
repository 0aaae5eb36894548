/*
 * Checks how a permissions reply is sorted into three lists, for public, user and group entries.
 * The helpers build it from the inside out: flags() makes the permission set, entry() wraps it
 * with an id and a name, and readPermissions() adds the two outer elements and calls fromXml. An
 * entry that lacks a part is left out while its neighbours stay, and a reply without entries
 * equals a default value.
 */
#include <gtest/gtest.h>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/SharePathWithPermissions.h"

namespace vx {
namespace {

// Only the read and manage elements can be replaced or dropped by a test; the five others are
// always sent as 0.
std::string flags(const std::string& read, const std::string& manage = "<manage>0</manage>") {
  return "<permission>" + read +
         "<download>0</download><write>0</write><share>0</share><sync>0</sync>"
         "<delete>0</delete>" +
         manage + "</permission>";
}

std::string entry(const char* kind, const std::string& id, const std::string& permission,
                  const std::string& name = "<name>N</name>") {
  return "<" + std::string(kind) + "><id>" + id + "</id>" + name + permission + "</" + kind + ">";
}

// The name permission is used at two levels: the outer element holds the entries, and each entry
// has one of its own for its flags.
SharePathWithPermissions readPermissions(const std::string& entries) {
  const auto document =
      replytext::parseBody("<permissions><permission>" + entries + "</permission></permissions>");
  return SharePathWithPermissions::fromXml(document);
}

TEST(SharePathWithPermissionsTest, ReadsTheThreeListsAndOnlyOneIsTrue) {
  const auto result =
      readPermissions(entry("public", "p1", flags("<read>1</read>")) +
                      entry("users", "u1", flags("<read>true</read>")) +
                      entry("users", "u2", flags("<read>1</read>", "<manage>1</manage>")) +
                      entry("groups", "g1", flags("<read></read>")));
  // read is the first flag of the set, and the others stay at their default of false.
  const SharePathPermissionForSet readOnly{true};
  EXPECT_EQ(result.publics, (std::vector<SharePathPermission>{{"p1", "N", readOnly}}));
  ASSERT_EQ(result.users.size(), 2u);
  // "true" doesn't count as 1, so u1 is kept but has no rights. The empty read element of g1 gives
  // the same result further down.
  EXPECT_EQ(result.users[0].permission, SharePathPermissionForSet{});
  EXPECT_EQ(result.users[1].permission,
            (SharePathPermissionForSet{true, false, false, false, false, false, true}));
  EXPECT_EQ(result.groups.at(0).permission, SharePathPermissionForSet{});
}

TEST(SharePathWithPermissionsTest, UnreadableEntriesAreLeftOutAndNothingFails) {
  // Each dropped entry lacks one thing: u1 its name, g1 the manage flag, g2 the whole permission
  // element and p1 the read flag. A missing flag therefore removes the entry, whereas an empty one
  // in the test above just reads as false.
  const auto result = readPermissions(entry("users", "u1", flags("<read>1</read>"), "") +
                                      entry("users", "u2", flags("<read>1</read>")) +
                                      entry("groups", "g1", flags("<read>1</read>", "")) +
                                      entry("groups", "g2", "") + entry("public", "p1", flags("")));
  ASSERT_EQ(result.users.size(), 1u);
  EXPECT_EQ(result.users[0].id, "u2");
  EXPECT_TRUE(result.groups.empty());
  EXPECT_TRUE(result.publics.empty());

  for (const char* xml : {"<other/>", "not xml", "<permissions/>"}) {
    const auto document = replytext::parseBody(xml);
    EXPECT_EQ(SharePathWithPermissions::fromXml(document), SharePathWithPermissions{}) << xml;
  }
}

}  // namespace
}  // namespace vx
