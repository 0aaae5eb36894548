#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "Common/Server/Http/CurlTrust.h"
#include "tests/Common/Server/Http/AuthorityLocations.h"
#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx {
namespace {

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// One GET to the fake server trusting what `trust` names.
CURLcode fetchWith(const CurlTrust& trust, const testing::FakeVaultrixServer& server) {
  CURL* easy = curl_easy_init();
  const std::string url = server.baseURL() + "/status.php";
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  trust.applyTo(easy);
  const CURLcode code = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return code;
}

struct Case {
  const char* name;
  bool hashedNameInFolder;
  bool openSslsFileIsAnother;
  bool extraFile;
  // What the transfer names: the bundle, the extra file, or no file at all.
  enum class File { none, bundle, extra } expectedFile;
};

class CurlTrustTest : public ::testing::TestWithParam<Case> {};

TEST_P(CurlTrustTest, NamesTheBundleOnlyWhenTheFolderCannotStandForIt) {
  const auto& param = GetParam();
  test::AuthorityLocations locations(param.hashedNameInFolder);
  const SystemAuthorities builtIn{
      locations.bundle.string(), locations.folder.string(),
      (param.openSslsFileIsAnother ? locations.otherFile : locations.bundle).string(),
      locations.folder.string()};
  const auto extra =
      param.extraFile ? std::optional<std::string>(locations.extra.string()) : std::nullopt;

  const CurlTrust trust = CurlTrust::choose(builtIn, extra);

  EXPECT_EQ(trust.folder, locations.folder.string());
  switch (param.expectedFile) {
    case Case::File::none:
      EXPECT_EQ(trust.file, std::nullopt);
      break;
    case Case::File::bundle:
      EXPECT_EQ(trust.file, locations.bundle.string());
      break;
    case Case::File::extra:
      EXPECT_EQ(trust.file, locations.extra.string());
      break;
  }
  // Whichever way it is named, the server's authority is trusted.
  testing::FakeVaultrixServer server;
  server.reply("/status.php", testing::FakeReply::xml("<xml/>"));
  EXPECT_EQ(fetchWith(trust, server), CURLE_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, CurlTrustTest,
    ::testing::Values(Case{"SystemsOwnBundleAndHashedFolder", true, false, false, Case::File::none},
                      Case{"FolderWithoutHashedNames", false, false, false, Case::File::bundle},
                      Case{"BundleOtherThanOpenSsls", true, true, false, Case::File::bundle},
                      Case{"ExtraFileBesideTheFolder", false, false, true, Case::File::extra}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurlTrustFolderTest, AFolderWithoutTheServersAuthorityFailsVerification) {
  test::AuthorityLocations locations(/*hashedNameInFolder=*/false);
  std::ofstream(locations.folder / "0badc0de.0") << "\n";
  testing::FakeVaultrixServer server;
  server.reply("/status.php", testing::FakeReply::xml("<xml/>"));
  EXPECT_EQ(fetchWith(CurlTrust{std::nullopt, locations.folder.string()}, server),
            CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
}  // namespace vx
