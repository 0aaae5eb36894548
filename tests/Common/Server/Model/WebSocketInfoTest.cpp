/*
 * Checks how a connect reply gives the address and token of a web socket. Each body is parsed by
 * replytext::parseBody and passed to WebSocketInfo::fromReply, which returns none when no rtm
 * element lies under rtm_connect. A missing address is replaced by a fixed placeholder instead of
 * failing the read.
 */
#include <gtest/gtest.h>

#include "Common/Server/Model/WebSocketInfo.h"
#include "Common/Server/ReplyText.h"
#include "tests/Common/Utilities/TestCaseName.h"

namespace vx {
namespace {

struct ConnectCase {
  const char* name;
  const char* rtm;
  std::string url;
  std::string token;
};

class WebSocketInfoTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(WebSocketInfoTest, ReadsTheFirstRtmElement) {
  const auto document = replytext::parseBody(std::string("<rtm_connect>") + GetParam().rtm +
                                             "<rtm><rtm_url>wss://second</rtm_url></rtm>"
                                             "</rtm_connect>");
  const auto info = WebSocketInfo::fromReply(document);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->url, GetParam().url);
  EXPECT_EQ(info->token, GetParam().token);
}

// Only an absent rtm_url gets the placeholder; an empty element is kept as an empty address. A
// missing token is an empty text in both forms.
INSTANTIATE_TEST_SUITE_P(
    Replies, WebSocketInfoTest,
    ::testing::Values(
        ConnectCase{"UrlAndToken",
                    "<rtm><rtm_url>wss://h/ws</rtm_url><rtm_token>t1</rtm_token></rtm>",
                    "wss://h/ws", "t1"},
        ConnectCase{"TokenOnlyGetsThePlaceholder", "<rtm><rtm_token>t2</rtm_token></rtm>",
                    WebSocketInfo::placeholderURL, "t2"},
        ConnectCase{"EmptyRtmGetsThePlaceholder", "<rtm/>", WebSocketInfo::placeholderURL, ""},
        ConnectCase{"EmptyUrlElementStaysEmpty", "<rtm><rtm_url/></rtm>", "", ""}),
    test::NameOfCase());

TEST(WebSocketInfoTest, PlaceholderNamesNoRealHost) {
  EXPECT_EQ(std::string(WebSocketInfo::placeholderURL).rfind("ws://", 0), 0u);
  // The top-level domain .invalid is reserved and never resolves to a host.
  EXPECT_NE(std::string(WebSocketInfo::placeholderURL).find(".invalid"), std::string::npos);
}

TEST(WebSocketInfoTest, RepliesWithoutRtmGiveNone) {
  // The second body has an rtm element, but as the root, so it isn't found.
  for (const char* body : {"<rtm_connect/>", "<rtm><rtm_url>x</rtm_url></rtm>", "{}"}) {
    const auto document = replytext::parseBody(body);
    EXPECT_FALSE(WebSocketInfo::fromReply(document)) << body;
  }
}

}  // namespace
}  // namespace vx
