/*
 * Checks how Autoupdate reads and removes the JSON record of an update's outcome,
 * autoupdateResult.json in the container folder. The fixture points the container setting at a
 * temporary folder, the tests put a file, a folder or a pipe at the record's path, and read()
 * turns whatever happens into one text to compare. A missing file reads as no record, whereas a
 * malformed or unreadable one is a failure that leaves the file where it is. Removing is a
 * separate call, so reading twice gives the same record.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Backend/AutoUpdate/NumericDate.h"
#include "Common/Server/ServerDateFormatter.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace vx {
namespace {

class AutoupdateResultTest : public ::testing::Test {
 protected:
  // Reads container's path while initializing containerSetting_, which works because container is
  // declared first and members are built in declaration order, not in the order of this list.
  AutoupdateResultTest() : containerSetting_("CORVEXA_CONTAINER_DIR", container.path().string()) {}

  std::filesystem::path resultFile() const { return container.path() / "autoupdateResult.json"; }
  // Opening truncates, so a later write replaces the earlier text. The stream is a temporary that
  // closes at the end of the statement, so the bytes are in the file before anything reads it.
  void write(const std::string& text) const { std::ofstream(resultFile()) << text; }
  // How reading ended: the record's JSON text, "none", or the failure text.
  std::string read() const {
    // The three outcomes become distinct texts, so that a table can hold the expected one as a
    // plain string and an exception does not end the test.
    try {
      auto result = Autoupdate::readAutoupdateResult();
      return result ? result->jsonText() : "none";
    } catch (const std::exception& error) {
      return std::string("failed: ") + error.what();
    }
  }

  test::TemporaryFolder container;

 private:
  test::ScopedEnvironment containerSetting_;
};

TEST_F(AutoupdateResultTest, TheFileLivesInTheContainerAndReadsAsItsRecord) {
  EXPECT_EQ(Autoupdate::resultFilePath(), resultFile());
  // Nothing has been written yet: a missing file is an empty optional and not an exception.
  EXPECT_EQ(read(), "none");
  write(R"({"success": true, "failureMsg": "", "updateTime": 0})");
  auto result = Autoupdate::readAutoupdateResult();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->success);
  EXPECT_EQ(result->failureMsg, "");
  EXPECT_EQ(serverDateFormatter().string(result->updateTime), "2001-01-01 00:00:00");
  // Reading again without removing gives the same record.
  EXPECT_EQ(Autoupdate::readAutoupdateResult(), result);
}

TEST_F(AutoupdateResultTest, TimesCountFrom2001AndAreNeverGuessed) {
  // The times are texts so that they enter the JSON exactly as written here. 757209600 s are 8764
  // days; 24 years from 2001 on have 8766, so the date is two days before 2025-01-01. The fraction
  // .75 does not show in the server's format. 978307200 s lie between 1970 and 2001, so the
  // negative count lands on 1970-01-01.
  const struct {
    const char* updateTime;
    const char* serverDate;
  } cases[] = {
      {"0", "2001-01-01 00:00:00"},
      // In ISO week 1 of 2025, written with its calendar year.
      {"757209600", "2024-12-30 00:00:00"},
      {"757209600.75", "2024-12-30 00:00:00"},
      {"-978307200", "1970-01-01 00:00:00"},
      // A count from 1970 reads as a time 31 years later.
      {"1700000000", "2054-11-14 22:13:20"},
  };
  for (const auto& c : cases) {
    write(std::string(R"({"success": false, "failureMsg": "disk full", "updateTime": )") +
          c.updateTime + "}");
    auto result = Autoupdate::readAutoupdateResult();
    ASSERT_TRUE(result) << c.updateTime;
    EXPECT_EQ(serverDateFormatter().string(result->updateTime), c.serverDate) << c.updateTime;
  }
}

TEST_F(AutoupdateResultTest, AMalformedFileFailsAndStays) {
  // Types are not converted: a 1 is no boolean and a date text is no number. 1e300 is a valid JSON
  // number, but lies beyond the dates that can be held.
  const struct {
    const char* text;
    const char* failure;
  } cases[] = {
      {R"({"success": true, "updateTime": 1})",
       "failed: Update result: key \"failureMsg\" is missing"},
      {R"({"success": true, "failureMsg": null, "updateTime": 1})",
       "failed: Update result: key \"failureMsg\" is no string but null"},
      {R"({"success": true, "failureMsg": "", "updateTime": "2024-12-30 00:00:00"})",
       "failed: Update result: key \"updateTime\" is no number but string"},
      {R"({"success": 1, "failureMsg": "", "updateTime": 1})",
       "failed: Update result: key \"success\" is no boolean but number"},
      {R"({"success": true, "failureMsg": "", "updateTime": 1e300})",
       "failed: Update result: key \"updateTime\" is no date that can be held"},
      {"[true]", "failed: Update result: no JSON object but array"},
  };
  for (const auto& c : cases) {
    write(c.text);
    EXPECT_EQ(read(), c.failure) << c.text;
    EXPECT_TRUE(std::filesystem::exists(resultFile()));
  }
  write("{\"success\": true, ");
  // Compares only the start, because the rest is the JSON library's own wording.
  EXPECT_EQ(read().rfind("failed: Update result: no JSON: [json.exception.parse_error", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(resultFile()));
  // The byte 0xff occurs nowhere in valid UTF-8, so the parser refuses the text although its
  // structure is complete.
  write("{\"success\": true, \"failureMsg\": \"\xff\", \"updateTime\": 1}");
  EXPECT_EQ(read().rfind("failed: Update result: no JSON:", 0), 0u);
}

TEST_F(AutoupdateResultTest, AnExtraKeyIsIgnoredAndTheRecordEncodesToTheSameThreeKeys) {
  write(R"({"version": "23.253.4", "success": false, "failureMsg": "disk full",
            "updateTime": 757209600.5})");
  auto result = Autoupdate::readAutoupdateResult();
  ASSERT_TRUE(result);
  // Comparing parsed values instead of texts leaves key order and spacing out of the test. The
  // half second is exact in binary, so it must survive the round trip unchanged.
  const auto encoded = nlohmann::json::parse(result->jsonText());
  EXPECT_EQ(encoded,
            nlohmann::json::parse(
                R"({"success": false, "failureMsg": "disk full", "updateTime": 757209600.5})"));
  write(result->jsonText());
  EXPECT_EQ(Autoupdate::readAutoupdateResult(), result);
}

TEST_F(AutoupdateResultTest, AnUnreadableFileFailsAndStays) {
  // A folder in the file's place makes the reading fail whatever rights the test runs with, which
  // taking away permissions would not do for root.
  std::filesystem::create_directory(resultFile());
  EXPECT_EQ(read(), "failed: Reading " + resultFile().string() + ": Is a directory");
  EXPECT_TRUE(std::filesystem::exists(resultFile()));
}

// What stands in the file's place is read to a bound and without waiting for
// a writer: a named pipe nobody writes, and a file far longer than any record,
// fail at once and stay.
TEST_F(AutoupdateResultTest, APipeOrAnOverlongFileFailsAtOnceAndStays) {
  // Valid by itself, and trailing spaces are legal JSON, so the padded file below can be refused
  // for its length only.
  const std::string record = R"({"success": true, "failureMsg": "", "updateTime": 0})";
  const struct {
    const char* label;
    std::function<void()> make;
    const char* failureStart;
  } cases[] = {
      {"named pipe without writer", [&] { ASSERT_EQ(::mkfifo(resultFile().c_str(), 0600), 0); },
       "failed: Update result: no JSON:"},
      {"record padded past 1 MiB",
       [&] { write(record + std::string((std::size_t{1} << 20) + 1, ' ')); }, "failed: Reading "},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left. Writing into a leftover pipe would block, since opening
    // it for writing waits for a reader.
    std::filesystem::remove(resultFile());
    c.make();
    auto reading = std::async(std::launch::async, [&] { return read(); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Lets the waiting open go on, so that the test can end.
      const int writer = ::open(resultFile().c_str(), O_WRONLY);
      ::close(writer);
      // Unlike FAIL, this does not return, so the remaining cases still run. Leaving the round
      // destroys the future, which waits for the reader that the open above released.
      ADD_FAILURE() << c.label << ": reading waits";
      continue;
    }
    EXPECT_EQ(reading.get().rfind(c.failureStart, 0), 0u) << c.label;
    // symlink_status looks at the entry itself and opens nothing, so it cannot wait on the pipe.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(resultFile()))) << c.label;
  }
}

TEST_F(AutoupdateResultTest, RemovingDeletesTheFileAndAMissingFileIsAFailure) {
  write(R"({"success": true, "failureMsg": "", "updateTime": 0})");
  Autoupdate::removeAutoupdateResult();
  EXPECT_FALSE(std::filesystem::exists(resultFile()));
  try {
    Autoupdate::removeAutoupdateResult();
    FAIL() << "removed a missing file";
  } catch (const std::system_error& error) {
    // Compared as a portable condition, not by the platform's error number.
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
}

TEST_F(AutoupdateResultTest, WithoutAContainerBothFailWithNoAppDir) {
  // /dev/null is a device and no folder, so nothing can be created beneath it, even by root. This
  // setting overlays the fixture's until the test body ends.
  test::ScopedEnvironment noContainer("CORVEXA_CONTAINER_DIR", "/dev/null/container");
  EXPECT_EQ(read(), "failed: No AppDir");
  try {
    Autoupdate::removeAutoupdateResult();
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "No AppDir");
  }
}

}  // namespace
}  // namespace vx
