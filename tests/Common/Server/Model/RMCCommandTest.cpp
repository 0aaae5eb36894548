/*
 * Checks that the remote commands in a server reply are read into a list in document order. Each
 * test parses a small body and passes the document to RMCCommand::listFromReply.
 */
#include <gtest/gtest.h>

#include "Common/Server/Model/RMCCommand.h"
#include "Common/Server/ReplyText.h"

namespace vx {
namespace {

TEST(RMCCommandTest, ReadsCommandsInOrderWithNullForMissingFields) {
  const auto document = replytext::parseBody(
      "<xml><rmc_command><rid>7</rid><remote_command_id>c</remote_command_id>"
      "<remote_client_id>r</remote_client_id><userid>u</userid><message>m</message>"
      "<payload>p</payload></rmc_command>"
      "<rmc_command><rid>8</rid><payload>x</payload></rmc_command>"
      "<rmc_command/></xml>");
  const auto commands = RMCCommand::listFromReply(document);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0], (RMCCommand{"7", "c", "r", "u", "m", "p"}));
  EXPECT_EQ(commands[1], (RMCCommand{"8", "<null>", "<null>", "<null>", "<null>", "x"}));
  // An empty element still counts as a command. Absent fields read as the text "<null>", except
  // the first, rid, which is left empty.
  EXPECT_EQ(commands[2], (RMCCommand{"", "<null>", "<null>", "<null>", "<null>", "<null>"}));
}

// A reply without rmc_command elements, or one that is not XML at all, gives an empty list and no
// exception.
TEST(RMCCommandTest, NoCommandsGiveAnEmptyList) {
  for (const char* body : {"<xml/>", "<commands><command/></commands>", "not xml"}) {
    const auto document = replytext::parseBody(body);
    EXPECT_TRUE(RMCCommand::listFromReply(document).empty()) << body;
  }
}

}  // namespace
}  // namespace vx
