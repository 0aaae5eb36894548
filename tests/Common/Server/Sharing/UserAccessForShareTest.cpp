/*
 * Parses hand-built XML replies into a share's access list and compares the result, or the error
 * text, with what is expected. One user fragment and a small wrapper build most replies, and the
 * tests vary the parts around them. Together they pin down two rules: a status that cannot be read
 * falls back to 0, while a missing or empty flag, or a wrong document shape, fails the whole reply
 * with an error that names the element's path.
 */
#include <gtest/gtest.h>

#include "Common/Server/ReplyText.h"
#include "Common/Server/Sharing/UserAccessForShare.h"

namespace vx {
namespace {

// Has neither the enclosing user element nor a status, so each test adds its own. The flags mix
// spellings on purpose: 1, true and Y must read as true, 0 and no as false.
const char* kUser =
    "<name>bob</name><read>1</read><write>0</write><sync>true</sync><share>no</share>"
    "<download>Y</download><disallowdelete>0</disallowdelete><allowmanage>1</allowmanage>";

// Passing an empty meta keeps the meta element but drops ispublic from it.
std::string reply(const std::string& users, const std::string& meta = "<ispublic>1</ispublic>") {
  return "<users><meta>" + meta + "</meta>" + users + "</users>";
}

// Turns success and failure into one string, so a table can list both in the same column. Any
// exception other than XmlReadError still escapes and fails the test.
std::string accessOutcomeOf(const std::string& xml) {
  const auto document = replytext::parseBody(xml);
  try {
    return parseUserAccessForShareReply(document).description();
  } catch (const XmlReadError& e) {
    return e.what();
  }
}

TEST(UserAccessForShareTest, ReadsEveryUserFieldByField) {
  const auto document =
      replytext::parseBody(reply("<user>" + std::string(kUser) + "<status>2</status></user>"));
  const UserAccessForShare access = parseUserAccessForShareReply(document);
  const UserAccess bob{"bob", true, false, true, false, true, false, true, 2};
  EXPECT_EQ(access, (UserAccessForShare{true, {bob}}));
  EXPECT_EQ(access.description(),
            "UserAccessForShare(isPublic: true, users: [UserAccess(name: \"bob\", canRead: true, "
            "canWrite: false, canSync: true, canShare: false, canDownload: true, "
            "disallowDelete: false, allowManage: true, status: 2)])");
}

TEST(UserAccessForShareTest, StatusIsADecimalOrZeroAndNeverFails) {
  // The 20-digit value exceeds the Int64 range and gives 0 rather than a clamped number. A
  // repeated status also gives 0, not its first or last value.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"", 0},
      {"<status/>", 0},
      {"<status>abc</status>", 0},
      {"<status>+12</status>", 12},
      {"<status>-3</status>", -3},
      {"<status>99999999999999999999</status>", 0},
      {"<status>1</status><status>2</status>", 0},
  };
  for (const auto& [status, expected] : cases) {
    const auto document =
        replytext::parseBody(reply("<user>" + std::string(kUser) + status + "</user>"));
    EXPECT_EQ(parseUserAccessForShareReply(document).users.at(0).status, expected) << status;
  }
}

TEST(UserAccessForShareTest, AnUnreadableElementFailsTheWholeReply) {
  // Placed after a readable user in the table below, so its error path says user[1]: indexes count
  // from 0, and the good first user does not save the reply.
  const std::string noRead =
      "<user><name>a</name><write>0</write><sync>0</sync><share>0</share><download>0</download>"
      "<disallowdelete>0</disallowdelete><allowmanage>0</allowmanage></user>";
  const std::string emptyRead =
      "<user><name>a</name><read/><write>0</write><sync>0</sync><share>0</share>"
      "<download>0</download><disallowdelete>0</disallowdelete><allowmanage>0</allowmanage></user>";
  struct Case {
    const char* label;
    std::string xml;
    std::string outcome;
  };
  const Case cases[] = {
      {"public, no users", reply(""), "UserAccessForShare(isPublic: true, users: [])"},
      {"read missing", reply("<user>" + std::string(kUser) + "</user>" + noRead),
       "XML element users/user[1]/read is missing"},
      {"read empty", reply(emptyRead), "XML element users/user[0]/read has no value"},
      {"no ispublic, users listed", reply("<user>" + std::string(kUser) + "</user>", ""),
       "XML element users/meta/ispublic is missing"},
      {"ispublic repeated", reply("", "<ispublic>1</ispublic><ispublic>0</ispublic>"),
       "XML element users/meta/ispublic is repeated"},
      {"no XML", "oops", "XML element users is missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(accessOutcomeOf(c.xml), c.outcome) << c.label;
}

}  // namespace
}  // namespace vx
