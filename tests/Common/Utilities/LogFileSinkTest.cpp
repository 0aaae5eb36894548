#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Common/Utilities/LogFileSink.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/DescriptorSlots.h"

namespace {

using std::chrono::system_clock;
namespace fs = std::filesystem;

// Lets the files of this process grow only to a given size, as a disk that
// fills up does: a write past it is cut short, or fails, instead of raising
// the signal.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

// Records written with chosen times into a sink on a temporary folder, in UTC.
class LogFileSinkTest : public ::testing::Test {
 protected:
  static system_clock::time_point at(std::time_t seconds, int millis = 0) {
    return system_clock::from_time_t(seconds) + std::chrono::milliseconds(millis);
  }

  static void write(vx::LogFileSink& sink, system_clock::time_point time,
                    const std::string& message) {
    spdlog::details::log_msg record(time, spdlog::source_loc{"/src/Sample.cpp", 12, "f"}, "file",
                                    spdlog::level::info, message);
    sink.log(record);
  }

  std::set<std::string> fileNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::string contents(const std::string& name) const {
    std::ifstream in(folder_.path() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void touch(const std::string& name, std::size_t size = 0) const {
    std::ofstream(folder_.path() / name) << std::string(size, 'x');
  }

  // 2024-03-05 00:00:00 UTC.
  static constexpr std::time_t kMarch5 = 1709596800;
  static constexpr std::time_t kDay = 86400;

  vx::test::ScopedTimeZone zone_{"UTC0"};
  vx::test::TemporaryFolder folder_;
};

TEST_F(LogFileSinkTest, WritesFormattedLinesToTheFileOfTheDay) {
  vx::LogFileSink sink(folder_.path());
  write(sink, at(kMarch5 + 3600, 5), "first");
  write(sink, at(kMarch5 + 3601), "second\n");

  EXPECT_EQ(fileNames(), std::set<std::string>{"2024-03-05.log"});
  const auto text = contents("2024-03-05.log");
  EXPECT_NE(text.find("2024-03-05 01:00:00.005 +00:00 | Info    | "), std::string::npos) << text;
  EXPECT_NE(text.find(" | Sample.cpp:12 - first\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" | Sample.cpp:12 - second\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("second\n\n"), std::string::npos) << text;
}

TEST_F(LogFileSinkTest, MidnightStartsTheNextDaysFileAndPrunes) {
  vx::LogFileSink sink(folder_.path());
  write(sink, at(kMarch5 - 1, 999), "late");  // 2024-03-04 23:59:59.999

  // Placed after the first record, so only the change of date can remove them.
  touch("2024-03-01.log");          // four days before March 5: kept
  touch("2024-02-29(3).log");       // five days before: removed
  touch("notes.txt");               // no date: removed
  touch(".keep");                   // hidden: kept
  touch("archive-2024-03-02.zip");  // holds a kept date: kept
  write(sink, at(kMarch5), "early");

  EXPECT_EQ(fileNames(),
            (std::set<std::string>{"2024-03-04.log", "2024-03-05.log", "2024-03-01.log", ".keep",
                                   "archive-2024-03-02.zip"}));
  EXPECT_NE(contents("2024-03-04.log").find("23:59:59.999"), std::string::npos);
  EXPECT_NE(contents("2024-03-05.log").find("00:00:00.000"), std::string::npos);
}

TEST_F(LogFileSinkTest, FirstRecordPrunesOldDays) {
  touch("2024-02-01.log");
  touch("2024-03-05(1).log");
  vx::LogFileSink sink(folder_.path());
  write(sink, at(kMarch5 + 60), "m");
  EXPECT_EQ(fileNames(), (std::set<std::string>{"2024-03-05.log", "2024-03-05(1).log"}));
}

TEST_F(LogFileSinkTest, FullFilesRollOverToNumberedNames) {
  // Each line is longer than 60 bytes, so every file holds two lines at most.
  vx::LogFileSink sink(folder_.path(), 120);
  for (int i = 0; i < 5; ++i) write(sink, at(kMarch5 + 10 + i), "record " + std::to_string(i));

  EXPECT_EQ(fileNames(),
            (std::set<std::string>{"2024-03-05.log", "2024-03-05(1).log", "2024-03-05(2).log"}));
  EXPECT_NE(contents("2024-03-05.log").find("record 1\n"), std::string::npos);
  EXPECT_NE(contents("2024-03-05(1).log").find("record 2\n"), std::string::npos);
  EXPECT_NE(contents("2024-03-05(2).log").find("record 4\n"), std::string::npos);
}

// Test-mode backends share one Logs folder: a file counts as full by what it
// holds, also when other writers filled it, so that it is never written past
// its size and every writer moves on to the same next file.
TEST_F(LogFileSinkTest, FilesFilledByAnotherWriterRollOverToo) {
  vx::LogFileSink first(folder_.path(), 120);
  vx::LogFileSink second(folder_.path(), 120);
  for (int i = 0; i < 6; ++i) {
    write(i % 2 == 0 ? first : second, at(kMarch5 + 10 + i), "record " + std::to_string(i));
  }

  EXPECT_EQ(fileNames(),
            (std::set<std::string>{"2024-03-05.log", "2024-03-05(1).log", "2024-03-05(2).log"}));
  for (const auto& [name, records] :
       std::vector<std::pair<std::string, std::vector<int>>>{{"2024-03-05.log", {0, 1}},
                                                             {"2024-03-05(1).log", {2, 3}},
                                                             {"2024-03-05(2).log", {4, 5}}}) {
    const auto text = contents(name);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << name << ":\n" << text;
    for (const int record : records) {
      EXPECT_NE(text.find("record " + std::to_string(record) + "\n"), std::string::npos)
          << name << ":\n"
          << text;
    }
  }
}

TEST_F(LogFileSinkTest, RestartAppendsToTheFirstFileWithRoom) {
  touch("2024-03-05.log", 200);
  touch("2024-03-05(1).log", 10);
  vx::LogFileSink sink(folder_.path(), 120);
  write(sink, at(kMarch5 + 10), "after restart");

  EXPECT_EQ(contents("2024-03-05.log"), std::string(200, 'x'));
  const auto text = contents("2024-03-05(1).log");
  EXPECT_EQ(text.substr(0, 10), std::string(10, 'x'));
  // The file ended inside a line: the record starts a line of its own.
  EXPECT_EQ(text.substr(10, 12), "\n2024-03-05 ");
  EXPECT_NE(text.find("after restart\n"), std::string::npos);
}

// A process that can open only one more descriptor still ends a line that a
// file was left in, instead of running the next record on from it.
TEST_F(LogFileSinkTest, AFileLeftInALineIsEndedWithOneDescriptorLeft) {
  if (!vx::test::DescriptorSlots::canHoldAll()) GTEST_SKIP() << "the sanitizers need descriptors";
  touch("2024-03-05.log", 10);
  vx::LogFileSink sink(folder_.path());
  {
    vx::test::DescriptorSlots slots;
    slots.holdAllBut(1);
    write(sink, at(kMarch5 + 10), "one descriptor left");
  }
  const auto text = contents("2024-03-05.log");
  EXPECT_EQ(text.substr(0, 22), std::string(10, 'x') + "\n2024-03-05 ") << text;
  EXPECT_NE(text.find("one descriptor left\n"), std::string::npos) << text;
}

// Something other than a file under the day's name takes the name, as a full
// file does: the record goes to the next one, without waiting for a reader of
// a named pipe.
TEST_F(LogFileSinkTest, AnEntryThatIsNoFileIsPassedOver) {
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
      {"named pipe",
       [](const fs::path& path) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       }},
      {"folder",
       [](const fs::path& path) {
         fs::create_directory(path);
       }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    vx::test::TemporaryFolder folder;
    make(folder.path() / "2024-03-05.log");
    {
      vx::LogFileSink sink(folder.path());
      write(sink, at(kMarch5 + 10), "beside it");
    }
    std::ifstream in(folder.path() / "2024-03-05(1).log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("beside it\n"), std::string::npos);
  }
}

// The part of a record that fit before the disk filled up ends its own line,
// so the records written once there is room again each keep a line of their own.
TEST_F(LogFileSinkTest, ARecordCutShortByAFullDiskDoesNotRunIntoTheNext) {
  vx::LogFileSink sink(folder_.path());
  write(sink, at(kMarch5 + 1), "before");
  const auto file = folder_.path() / "2024-03-05.log";
  const auto sizeBefore = fs::file_size(file);
  {
    ScopedFileSizeLimit limit(sizeBefore + 20);
    EXPECT_NO_THROW(write(sink, at(kMarch5 + 2), "cut short"));
    EXPECT_NO_THROW(write(sink, at(kMarch5 + 3), "no room at all"));
  }
  write(sink, at(kMarch5 + 4), "after");
  write(sink, at(kMarch5 + 5), "next");

  std::vector<std::string> lines;
  std::stringstream text(contents("2024-03-05.log"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4U) << contents("2024-03-05.log");
  EXPECT_EQ(lines[1], "2024-03-05 00:00:02.");
  EXPECT_EQ(lines[2].substr(0, 24), "2024-03-05 00:00:04.000 ");
  EXPECT_NE(lines[2].find(" - after"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(" - next"), std::string::npos) << lines[3];
}

TEST_F(LogFileSinkTest, UnwritableFolderLosesRecordsWithoutFailing) {
  vx::LogFileSink sink(folder_.path() / "missing");
  EXPECT_NO_THROW(write(sink, at(kMarch5), "lost"));
  EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
}

}  // namespace
