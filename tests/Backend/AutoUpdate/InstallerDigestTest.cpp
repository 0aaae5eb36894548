/*
 * Hashes a real file on disk through a coroutine run to completion, then holds the digest against
 * hexadecimal texts that should or should not match it. The expected text comes from a separate
 * helper over the same bytes in memory, so file reading and text comparison are both covered.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Backend/AutoUpdate/InstallerDigest.h"
#include "tests/Backend/AutoUpdate/AutoupdateFixture.h"
#include "tests/fixtures/RunAwaitable.h"

namespace vx {
namespace {

platform::Sha256Digest digestOf(const std::filesystem::path& file) {
  return testing::runAwaitable<platform::Sha256Digest>(
      [file]() -> boost::asio::awaitable<platform::Sha256Digest> {
        co_return co_await InstallerDigest::ofFile(file);
      });
}

TEST(InstallerDigestTest, TheFileDigestMatchesItsHexadecimalTextInEitherCaseOnly) {
  test::TemporaryFolder folder;
  const auto file = folder.path() / "installer.pkg";
  // Larger than one read chunk, and not a multiple of it.
  std::string bytes((1 << 20) * 2 + 333, '\0');
  // The pattern repeats every 251 bytes, which does not divide 1 << 20, so the two full mebibytes
  // differ and swapping or repeating one would change the digest.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  // The temporary stream is closed at the end of this statement, so all bytes are on disk before
  // the digest is taken.
  std::ofstream(file, std::ios::binary) << bytes;
  const auto digest = digestOf(file);
  const std::string hex = test::sha256Hex(bytes);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string mixed = hex;
  for (std::size_t i = 0; i < mixed.size(); i += 2) {
    mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
  }
  const struct {
    std::string text;
    bool matches;
  } cases[] = {
      {hex, true},
      {upper, true},
      {mixed, true},
      {hex.substr(0, 63), false},
      {hex + "0", false},
      {" " + hex.substr(1), false},
      {hex.substr(0, 62) + "g0", false},
      {hex.substr(0, 63) + (hex.back() == '0' ? "1" : "0"), false},
      {"", false},
      {test::sha256Hex(""), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstallerDigest::matches(c.text, digest), c.matches) << c.text;
  }
}

TEST(InstallerDigestTest, AnUnreadableFileFails) {
  test::TemporaryFolder folder;
  EXPECT_THROW(digestOf(folder.path() / "missing"), std::system_error);
  // Creates a file of no bytes, which has a digest and is no error, unlike the missing one.
  std::ofstream(folder.path() / "empty");
  EXPECT_TRUE(InstallerDigest::matches(test::sha256Hex(""), digestOf(folder.path() / "empty")));
}

}  // namespace
}  // namespace vx
