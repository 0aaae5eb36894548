/*
 * Downloads profile and brand images from a fake server and checks which file receives the bytes
 * and what is left on disk after a failure. The fixture points the container variable at a
 * temporary folder before a test makes its client, and removes both afterwards. Tests set a reply
 * for the image path, call download, and compare the returned path and the file content.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Common/Server/VaultrixREST.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeServerClient;
using testing::FakeVaultrixServer;

// A file that cannot be opened gives "", the same as an empty file.
std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The bytes are plain text in these tests although the type says PNG, and they are expected on
// disk unchanged.
FakeReply image(std::string bytes, int status = 200) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(bytes);
  reply.contentType = "image/png";
  return reply;
}

class VaultrixRESTImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time out of each other's folder.
    container = std::filesystem::temp_directory_path() /
                ("vx-images-container-" + std::to_string(::getpid()));
    std::filesystem::create_directories(container);
    ::setenv("CORVEXA_CONTAINER_DIR", container.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CORVEXA_CONTAINER_DIR");
    std::filesystem::remove_all(container);
  }
  // The word "profile" picks the profile call here; other values, including "", go to the brand
  // image call as its type.
  std::filesystem::path download(FakeServerClient& client, const std::string& type) {
    return client.run<std::filesystem::path>([type](VaultrixREST& rest) {
      return type == "profile" ? rest.downloadProfileImage() : rest.downloadBrandImage(type);
    });
  }
  std::filesystem::path container;
  FakeVaultrixServer server;
};

TEST_F(VaultrixRESTImagesTest, ImagesLandInTheImageFolder) {
  server.reply("/core/getprofileimage", image("profile-bytes"));
  // The reply repeats the type from the query, so the stored bytes show which image was asked for.
  server.on("/core/getcustomimage", [](const testing::RecordedRequest& request) {
    return image("brand-" + request.queryValue("type").value_or("?"));
  });
  FakeServerClient client(server);
  const auto folder = container / "Vaultrix" / "Corvexa Quorle" / "data" / "127.0.0.1.alice";
  // The last row passes an empty type: the server is asked for main, and the image lands in the
  // same file as the light one.
  const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
      {"profile", "profileImg.png", "profile-bytes"},
      {"main", "brandImgLight.png", "brand-main"},
      {"maindark", "brandImgDark.png", "brand-maindark"},
      {"", "brandImgLight.png", "brand-main"},
  };
  for (const auto& [type, file, content] : rows) {
    const auto path = download(client, type);
    EXPECT_EQ(path, folder / file) << type;
    EXPECT_EQ(contentOf(path), content) << type;
  }
  EXPECT_EQ(server.requestsTo("/core/getprofileimage").at(0).queryValue("username"), "alice");
}

TEST_F(VaultrixRESTImagesTest, ANewImageReplacesTheOldOne) {
  server.replySequence("/core/getprofileimage", {image("first"), image("second, not a png")});
  FakeServerClient client(server);
  download(client, "profile");
  EXPECT_EQ(contentOf(download(client, "profile")), "second, not a png");
}

TEST_F(VaultrixRESTImagesTest, AFailedDownloadWritesNothing) {
  server.reply("/core/getprofileimage", image("missing", 404));
  FakeServerClient client(server);
  EXPECT_ANY_THROW(download(client, "profile"));
  // No earlier download made this file, so its absence shows that the body of the 404 reply was
  // not stored as an image.
  EXPECT_FALSE(std::filesystem::exists(container / "Vaultrix" / "Corvexa Quorle" / "data" /
                                       "127.0.0.1.alice" / "profileImg.png"));
}

// A reply from 300 on that reaches the call (no Location to follow, or a
// status that curl does not follow) carries no image: the last good one stays.
TEST_F(VaultrixRESTImagesTest, AnUnfollowedRedirectKeepsTheLastImage) {
  server.reply("/core/getprofileimage", image("kept"));
  FakeServerClient client(server);
  const auto path = download(client, "profile");
  // These replies have an empty body, so if one were stored the file would read "" and not "kept".
  for (int status : {300, 302, 304, 307}) {
    server.reply("/core/getprofileimage", image("", status));
    EXPECT_ANY_THROW(download(client, "profile")) << status;
    EXPECT_EQ(contentOf(path), "kept") << status;
  }
}

TEST_F(VaultrixRESTImagesTest, AUserNameNeverLeavesTheImageFolder) {
  server.reply("/core/getprofileimage", image("x"));
  ServerInfo account = FakeServerClient::accountOn(server, Setting::UsernamePassword);
  // The slashes would split the folder name, which is built from the host and the user name, into
  // several path steps if they were used as they are.
  account.userName = "../../../escaped";
  FakeServerClient client(server);
  // Replaces the client that was built for the usual account, so the download runs under the
  // altered user name.
  client.client = std::make_shared<VaultrixREST>(account, false, ProxyInfo(), 0);
  const auto path = download(client, "profile");
  const auto data = container / "Vaultrix" / "Corvexa Quorle" / "data";
  // Two steps up from the file has to be the data folder, which means the user name produced
  // exactly one folder level.
  EXPECT_EQ(path.parent_path().parent_path(), data);
  EXPECT_FALSE(std::filesystem::exists(container / "escaped"));
}

TEST_F(VaultrixRESTImagesTest, AFailedWriteIsReported) {
  server.reply("/core/getprofileimage", image("x"));
  FakeServerClient client(server);
  const auto folder = container / "Vaultrix" / "Corvexa Quorle" / "data" / "127.0.0.1.alice";
  // A directory that is not empty takes the place of the image file, so it can be neither opened
  // for writing nor replaced by a file.
  std::filesystem::create_directories(folder / "profileImg.png" / "occupied");
  // std::filesystem::filesystem_error derives from std::system_error, so an error from either kind
  // of file call is accepted.
  EXPECT_THROW(download(client, "profile"), std::system_error);
}

}  // namespace
}  // namespace vx
