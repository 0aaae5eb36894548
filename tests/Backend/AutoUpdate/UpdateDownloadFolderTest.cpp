/*
 * Ages files in the download folder artificially and checks which of them pruning removes, first
 * by calling it directly and then through a running update check. The files of the last update,
 * kept in the fixture's shared holder, must survive for as long as they are held there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Backend/AutoUpdate/UpdateDownloadFolder.h"
#include "tests/Backend/AutoUpdate/AutoupdateFixture.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

class UpdateDownloadFolderTest : public test::AutoupdateFixture {
 protected:
  // A file in the download folder last modified `age` ago.
  std::filesystem::path file(const std::string& name, std::chrono::hours age) {
    auto path = UpdateDownloadFolder::make() / name;
    std::ofstream(path) << name;
    auto when = std::filesystem::file_time_type::clock::now() - age;
    // Set after the stream has closed, since writing would reset the modification time.
    std::filesystem::last_write_time(path, when);
    return path;
  }
  bool exists(const std::filesystem::path& path) const { return std::filesystem::exists(path); }
};

TEST_F(UpdateDownloadFolderTest, FilesUnmodifiedForThreeDaysGoUnlessHandedOver) {
  // 71 and 73 hours lie on either side of the limit of three days, 72 hours.
  const auto fresh = file("fresh", 71h);
  const auto old = file("old", 73h);
  const auto heldFeed = file("held-feed", 100h);
  const auto heldInstaller = file("held-installer", 100h);
  // As old as the held files but not handed over, so it stays only because it is a directory.
  std::filesystem::create_directory(downloadFolder() / "folder");
  std::filesystem::last_write_time(downloadFolder() / "folder",
                                   std::filesystem::file_time_type::clock::now() - 100h);
  UpdateDownloadFolder::prune(std::chrono::system_clock::now(), {heldFeed, heldInstaller});
  EXPECT_TRUE(exists(fresh));
  EXPECT_FALSE(exists(old));
  EXPECT_TRUE(exists(heldFeed));
  EXPECT_TRUE(exists(heldInstaller));
  EXPECT_TRUE(exists(downloadFolder() / "folder"));
}

TEST_F(UpdateDownloadFolderTest, TheCheckPrunesAtStartAndBeforeEachPassButNeverTheHeldFiles) {
  const auto heldFeed = file("held-feed", 100h);
  const auto heldInstaller = file("held-installer", 100h);
  const auto oldAtStart = file("old-at-start", 100h);
  // Must be set before the start, because the check prunes at once and would otherwise remove both
  // files.
  updates.setLastUpdate({heldFeed, heldInstaller, "git-1", "23.253.4"});
  auto running = start(configuration(10s, 10s));
  ASSERT_TRUE(test::eventually([&] { return !exists(oldAtStart); }));
  EXPECT_TRUE(exists(heldFeed));
  EXPECT_TRUE(exists(heldInstaller));
  running->stop();

  // Once the holder holds newer files, the earlier ones age out too.
  const auto oldBeforePass = file("old-before-pass", 100h);
  serverVersion("23.253.3");
  offer("v23.253.4", "installer");
  running = start(configuration(50ms, 10s));
  ASSERT_TRUE(logged("Autoupdate: Installing update via ESClient..."));
  running->stop();
  EXPECT_FALSE(exists(oldBeforePass));
  // Pruning comes before the pass that replaces the held update, so the earlier files outlive this
  // run and go in the next one.
  EXPECT_TRUE(exists(heldFeed));
  running = start(configuration(50ms, 10s));
  // The log still contains the first run's line, so the second occurrence is awaited.
  ASSERT_TRUE(logged("Autoupdate: Installing update via ESClient...", 2));
  running->stop();
  EXPECT_FALSE(exists(heldFeed));
  EXPECT_FALSE(exists(heldInstaller));
}

TEST_F(UpdateDownloadFolderTest, TheFolderIsPrivateAndNeedsAContainer) {
  const auto folder = UpdateDownloadFolder::make();
  EXPECT_EQ(folder, downloadFolder());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: access for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  test::ScopedEnvironment noContainer("CORVEXA_CONTAINER_DIR", "/dev/null/container");
  try {
    UpdateDownloadFolder::make();
    FAIL() << "made a folder without a container";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "No AppDir");
  }
  // Without a container, pruning must return quietly where make() throws; an exception here would
  // fail the test.
  UpdateDownloadFolder::prune(std::chrono::system_clock::now(), {});
}

}  // namespace
}  // namespace vx
