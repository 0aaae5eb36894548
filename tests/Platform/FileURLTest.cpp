/*
 * Checks the file URL made from a path against a table of exact results.
 */
#include <gtest/gtest.h>

#include "Platform/FileURL.h"

namespace vx::platform {
namespace {

TEST(FileURLTest, EveryByteButTheUnreservedOnesIsPercentEncoded) {
  // A percent sign is itself encoded, so %20 becomes %2520, and é turns into its two UTF-8 bytes.
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"/tmp/UpdateDownloads/download-AbC123", "file:///tmp/UpdateDownloads/download-AbC123"},
      {"/home/a user/My Container/x.pkg", "file:///home/a%20user/My%20Container/x.pkg"},
      {"/a%20b/c#d?e", "file:///a%2520b/c%23d%3Fe"},
      {"/caf\xc3\xa9/~x_y.z", "file:///caf%C3%A9/~x_y.z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileURLString(c.path), c.url) << c.path;
  }
}

}  // namespace
}  // namespace vx::platform
