#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Server/ReplyText.h"

namespace vx {
namespace {

std::shared_ptr<pugi::xml_document> parsed(const std::string& body) {
  return std::make_shared<pugi::xml_document>(replytext::parseBody(body));
}

std::string appVersion(const pugi::xml_document& document) {
  return document.child("xml").child("status").child("appversion").text().get();
}

// Replies are parsed on one thread and often let go on another; a thread that
// ends takes its kept page with it. Each document reads as its own, however
// its memory was passed around (the sanitizer build checks the blocks).
TEST(XmlPageCacheTest, DocumentsFreedOnOtherThreadsAndByEndedThreadsReadAsTheirOwn) {
  const auto reply = [](int version) {
    return "<xml><status><appversion>" + std::to_string(version) + "</appversion></status></xml>";
  };
  std::vector<std::shared_ptr<pugi::xml_document>> handedOver;
  std::thread parser([&] {
    for (int version = 0; version < 8; ++version) handedOver.push_back(parsed(reply(version)));
    // One more that this thread frees itself, so that it ends holding a page.
    EXPECT_EQ(appVersion(*parsed(reply(99))), "99");
  });
  parser.join();
  std::thread freer([&] { handedOver.erase(handedOver.begin(), handedOver.begin() + 4); });
  freer.join();
  for (int round = 0; round < 3; ++round) {
    auto mine = parsed(reply(100 + round));
    EXPECT_EQ(appVersion(*mine), std::to_string(100 + round));
  }
  for (std::size_t index = 0; index < handedOver.size(); ++index) {
    EXPECT_EQ(appVersion(*handedOver[index]), std::to_string(index + 4));
  }
  // A text larger than any kept page.
  const std::string large(200 * 1024, 'v');
  EXPECT_EQ(
      appVersion(*parsed("<xml><status><appversion>" + large + "</appversion></status></xml>")),
      large);
}

}  // namespace
}  // namespace vx
