/*
 * Builds the update message for two downloaded files whose paths need escaping and checks that the
 * URLs lead back to the same paths, while the result file stays an unescaped path.
 */
#include <gtest/gtest.h>

#include <boost/url/parse.hpp>

#include "Backend/AutoUpdate/SingleAutoUpdateMessage.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx {
namespace {

TEST(SingleAutoUpdateMessageTest, FilesAsFileURLsAndTheResultFileAsAPlainPath) {
  test::TemporaryFolder folder;
  const auto container = folder.path() / "My Container";
  test::ScopedEnvironment setting("CORVEXA_CONTAINER_DIR", container.string());
  // The space and the percent sign must both be encoded: a raw "%d" at the end is no valid escape,
  // and parsing the URL would fail.
  const NewAutoUpdate update{container / "UpdateDownloads" / "download-a b",
                             container / "UpdateDownloads" / "download-c%d", "git-1", "23.253.4"};
  const SingleAutoUpdate message = singleAutoUpdateMessage(update);
  for (const auto& [text, path] : {std::pair{message.jwtfile(), update.jwtFile},
                                   std::pair{message.updatefile(), update.updateFile}}) {
    auto url = boost::urls::parse_uri(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->scheme(), "file");
    EXPECT_EQ(url->path(), path.string());
    EXPECT_NE(text.find("My%20Container"), std::string::npos) << text;
  }
  EXPECT_EQ(message.resultjsonfile(), (container / "autoupdateResult.json").string());

  // Nothing can be created below /dev/null, as it is no directory.
  test::ScopedEnvironment noContainer("CORVEXA_CONTAINER_DIR", "/dev/null/container");
  EXPECT_THROW(singleAutoUpdateMessage(update), std::exception);
}

}  // namespace
}  // namespace vx
