#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "Common/Utilities/AtomicFile.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TemporaryFolder;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Writers that shared one temporary name would truncate, rename away or
// interleave one another's content.
TEST(AtomicFileTest, WritersAtTheSameTimeEachReplaceTheWholeFile) {
  TemporaryFolder folder;
  const auto target = folder.path() / "VersionInfo.log";
  constexpr int writers = 6;
  constexpr int rounds = 40;
  std::vector<std::string> texts;
  for (int n = 0; n < writers; ++n) texts.emplace_back(64 * 1024, static_cast<char>('a' + n));
  std::vector<std::string> failures(writers);
  std::vector<std::thread> threads;
  for (int n = 0; n < writers; ++n) {
    threads.emplace_back([&, n] {
      for (int round = 0; round < rounds && failures[n].empty(); ++round) {
        try {
          vx::writeFileAtomically(target, texts[n], 0644);
        } catch (const std::exception& error) {
          failures[n] = error.what();
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int n = 0; n < writers; ++n) EXPECT_EQ(failures[n], "") << "writer " << n;
  const std::string last = contents(target);
  EXPECT_NE(std::find(texts.begin(), texts.end(), last), texts.end())
      << "the file holds one writer's whole text";
  EXPECT_EQ(entriesIn(folder.path()), 1u) << "no temporary file is left behind";
}

TEST(AtomicFileTest, TheFileGetsTheModeAsked) {
  TemporaryFolder folder;
  const auto target = folder.path() / "location";
  vx::writeFileAtomically(target, "/c/s", 0600);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(contents(target), "/c/s");
}

TEST(AtomicFileTest, AFailureNamesTheFileAndLeavesNothingBehind) {
  TemporaryFolder folder;
  fs::create_directory(folder.path() / "taken");
  struct Case {
    const char* name;
    fs::path target;
  };
  const Case cases[] = {
      {"folder missing", folder.path() / "missing" / "file"},
      {"a folder in the way", folder.path() / "taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      vx::writeFileAtomically(c.target, "text", 0644);
      ADD_FAILURE() << "the write succeeded";
    } catch (const std::system_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.target.string()), std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(entriesIn(folder.path()), 1u) << "only the folder in the way remains";
  EXPECT_TRUE(fs::is_empty(folder.path() / "taken"));
}

}  // namespace
