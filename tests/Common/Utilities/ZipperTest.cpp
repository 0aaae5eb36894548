/*
 * Packs a small folder tree into a zip archive and compares the entries read back, the returned
 * size, the log lines and what is left on disk. The fixture builds the tree anew for each test,
 * with links and a named pipe that must not turn up in the archive. Most tests go through Zipper,
 * which reports a problem as size 0; the last one calls FolderArchiver directly, which reports it
 * by throwing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "Common/Utilities/FolderArchiver.h"
#include "Common/Utilities/Zipper.h"
#include "tests/Common/Utilities/LogLinesCapture.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/PipeRelease.h"
#include "tests/fixtures/ZipArchiveEntries.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, since a file stream does not create them and would fail without
// a word.
void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using test::readZipArchive;

// Lists one level, not the tree. The names are sorted because a directory iterator gives them in
// no defined order.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ZipperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Several reads per file, and content that does not compress away.
    for (std::size_t i = 0; i < 300'000; ++i) bulk_ += static_cast<char>('a' + (i * 7919) % 26);
    write(logs_ / "a.log", "alpha\n");
    write(logs_ / "Vaultrix" / "b.log", bulk_);
    fs::create_directories(logs_ / "empty");
    write(outside_ / "secret.txt", "outside");
    // Both links and the pipe are missing from expectedEntries(): a link is neither followed nor
    // stored, so the text in outside_ must not reach the archive.
    fs::create_symlink(logs_ / "a.log", logs_ / "link.log");
    fs::create_symlink(outside_, logs_ / "linked-folder");
    ASSERT_EQ(::mkfifo((logs_ / "pipe").c_str(), 0600), 0);
  }

  // Folders appear with a trailing slash and empty content, the empty folder included. Being a
  // map, it says nothing of the order of entries in the archive.
  const std::map<std::string, std::string> expectedEntries() const {
    return {{"Logs/", ""},
            {"Logs/Vaultrix/", ""},
            {"Logs/Vaultrix/b.log", bulk_},
            {"Logs/a.log", "alpha\n"},
            {"Logs/empty/", ""}};
  }

  // Must stay ahead of the paths below: members are initialised in the order of declaration, and
  // those paths are built from this one.
  test::TemporaryFolder root_;
  const fs::path logs_ = root_.path() / "Logs";
  const fs::path target_ = root_.path() / "target";
  const fs::path outside_ = root_.path() / "outside";
  std::string bulk_;
  testing::LogLinesCapture log_;
};

TEST_F(ZipperTest, FolderTreeBecomesOneArchiveOfItsFilesAndFolders) {
  fs::create_directories(target_);
  const auto size = Zipper::archiveFolder(logs_, target_, "logs.zip");
  ASSERT_GT(size, 0u);
  EXPECT_EQ(size, fs::file_size(target_ / "logs.zip"));
  EXPECT_EQ(readZipArchive(target_ / "logs.zip"), expectedEntries());
  // Neither the target nor the folder around the tree may keep a working file once the archive is
  // in place.
  EXPECT_EQ(namesIn(target_), std::vector<std::string>{"logs.zip"});
  EXPECT_EQ(namesIn(root_.path()), (std::vector<std::string>{"Logs", "outside", "target"}));
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(ZipperTest, ArchivePutIntoTheFolderItPacksHoldsNoEntryOfItself) {
  const auto size = Zipper::archiveFolder(logs_, logs_, "upload.zip");
  ASSERT_GT(size, 0u);
  EXPECT_EQ(readZipArchive(logs_ / "upload.zip"), expectedEntries());
  EXPECT_EQ(namesIn(root_.path()), (std::vector<std::string>{"Logs", "outside"}));
  // What was left out of the archive is still on disk; packing removes nothing from the source.
  EXPECT_EQ(namesIn(logs_), (std::vector<std::string>{"Vaultrix", "a.log", "empty", "link.log",
                                                      "linked-folder", "pipe", "upload.zip"}));
}

TEST_F(ZipperTest, FileAlreadyAtTheTargetStaysAndTheProblemIsLogged) {
  // This also creates the target folder, so the existing file is the one obstacle to the move.
  write(target_ / "logs.zip", "earlier upload");
  EXPECT_EQ(Zipper::archiveFolder(logs_, target_, "logs.zip"), 0u);
  EXPECT_EQ(contentOf(target_ / "logs.zip"), "earlier upload");
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{"Problem with zipping the logs. The archive could not be "
                                     "moved to " +
                                     (target_ / "logs.zip").string() + ": File exists"});
  EXPECT_EQ(namesIn(target_), std::vector<std::string>{"logs.zip"});
  EXPECT_EQ(namesIn(root_.path()), (std::vector<std::string>{"Logs", "outside", "target"}));
}

TEST_F(ZipperTest, MissingTargetFolderIsAProblemOfTheMove) {
  // target_ was not created in this test. The single log line and the unchanged root show that the
  // finished archive is cleaned up when it cannot be moved.
  EXPECT_EQ(Zipper::archiveFolder(logs_, target_, "logs.zip"), 0u);
  EXPECT_EQ(log_.count("Problem with zipping the logs. "), 1u);
  EXPECT_EQ(namesIn(root_.path()), (std::vector<std::string>{"Logs", "outside"}));
}

TEST_F(ZipperTest, MissingFolderGivesNoArchiveAndNoLine) {
  fs::create_directories(target_);
  // Unlike a failed move, a missing source is no problem worth a log line, though the result is 0
  // as well.
  EXPECT_EQ(Zipper::archiveFolder(root_.path() / "missing", target_, "logs.zip"), 0u);
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_TRUE(namesIn(target_).empty());
  EXPECT_EQ(namesIn(root_.path()), (std::vector<std::string>{"Logs", "outside", "target"}));
}

// A file listed as a regular one and then replaced by a named pipe, while the
// files before it are packed, fails the archive instead of holding it, and
// every later one behind it, until somebody writes to the pipe.
TEST_F(ZipperTest, APipeInAListedFilesPlaceFailsTheArchiveWithoutWaiting) {
  const auto replaced = logs_ / "a.log";
  // Asked about the entries in name order, after a.log was listed.
  const ArchiveExclusion replaceListedFile = [&](const fs::path& entry) {
    if (entry.filename() == "empty") {
      fs::remove(replaced);
      ::mkfifo(replaced.c_str(), 0600);
    }
    // Nothing is excluded: the callback serves as a hook that swaps the file in the middle of the
    // listing.
    return false;
  };
  // Opening a pipe to read can block until a writer comes, so the packing runs on a thread of its
  // own and the test can watch it.
  auto written = std::async(std::launch::async, [&] {
    try {
      FolderArchiver::write(logs_, root_.path() / "logs.zip", replaceListedFile);
    } catch (const std::runtime_error&) {
      return false;
    }
    return true;
  });
  // Has to come before get(), which would wait along with a blocked archive.
  if (!test::endedWithoutPipeWriter(written, replaced)) FAIL() << "the pipe held the archive";
  EXPECT_FALSE(written.get());
  // The archive begun before the failure must be gone too.
  EXPECT_EQ(namesIn(root_.path()), (std::vector<std::string>{"Logs", "outside"}));
}

}  // namespace
}  // namespace vx
