/*
 * Checks the log statements and the set-up behind them. Tests of levels, message length and
 * message shapes read what reaches a recording system log. Tests of the log files run in child
 * processes, since that state cannot be taken back within one process: the parent makes a
 * container folder, the child finds it through an environment variable, logs, and reports by its
 * exit code. What must hold after the child has ended is checked by the parent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Common/Utilities/Log.h"
#include "Common/Utilities/LogXml.h"
#include "Platform/Utf8.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using vx::LogLevel;
using vx::platform::SystemLogType;

// Restores the process-wide minimum after a test changes it.
class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { vx::setMinimumLogSeverity(saved_); }

  vx::test::ScopedRecordingSystemLog systemLog_;

 private:
  // Read while the fixture is constructed, so before a test body can change the level.
  LogLevel saved_ = vx::minimumLogSeverity();
};

TEST_F(LogTest, StatementBelowTheMinimumBuildsNoMessage) {
  vx::setMinimumLogSeverity(LogLevel::info);
  int evaluations = 0;
  // Counts how often a message is built. Statements below the minimum must not evaluate their
  // argument at all, which spares callers the cost of costly texts.
  auto message = [&evaluations] {
    ++evaluations;
    return std::string("counted");
  };
  logVerbose(message());
  logDebug(message());
  EXPECT_EQ(evaluations, 0);
  logInfo(message());
  logWarning(message());
  logError(message());
  // Info, warning and error each built their message once.
  EXPECT_EQ(evaluations, 3);
}

// Records quote what a server sent, and the log folder keeps every file of
// five days: one large reply, repeated, would otherwise fill the disk.
TEST_F(LogTest, ARecordLongerThanSixteenKibibytesIsCutAtACharacterBoundary) {
  // These 63 bytes shift the repeated characters so that the bound falls inside one. 16384 - 63
  // leaves 16321 bytes, which neither two-byte nor three-byte characters fill evenly; both cases
  // keep 16320 of them, 16383 in all.
  const std::string prefix = "Failed getting system status for websocket check. Invalid XML: ";
  // Appends whole parts until the size is reached, so no character is split, and the text can end
  // slightly above `bytes`.
  const auto repeated = [](const std::string& part, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += part;
    return text;
  };
  const struct {
    const char* what;
    std::string message;
    bool cut;
  } cases[] = {
      {"exactly the bound", repeated("x", 16 * 1024), false},
      {"plain", prefix + repeated("<a>", 1 << 20), true},
      {"two-byte characters", prefix + repeated("\u00e9", 1 << 20), true},
      {"three-byte characters", prefix + repeated("\u20ac", 1 << 20), true},
  };
  vx::setMinimumLogSeverity(LogLevel::verbose);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logError(c.message);
    const std::string logged = systemLog_->entries().back().message;
    if (!c.cut) {
      EXPECT_EQ(logged, c.message);
      continue;
    }
    // The ellipsis with the bracket occurs in none of the messages, so its position is the number
    // of bytes kept.
    const std::size_t kept = logged.find("\u2026 (");
    ASSERT_NE(kept, std::string::npos);
    EXPECT_LE(kept, 16u * 1024);
    // At most two bytes may be given up to reach a character boundary, as the longest character
    // here has three.
    EXPECT_GT(kept, 16u * 1024 - 3);
    EXPECT_EQ(logged.substr(0, kept), c.message.substr(0, kept));
    // The number counts bytes left out, not characters. The two-byte case has 63 + 1048576 bytes
    // and keeps 16383, which leaves 1032256.
    EXPECT_EQ(logged.substr(kept),
              "\u2026 (" + std::to_string(c.message.size() - kept) + " more bytes)");
    EXPECT_TRUE(vx::platform::isValidUtf8(logged));
  }
}

TEST_F(LogTest, SystemLogTypeFollowsTheLevel) {
  vx::setMinimumLogSeverity(LogLevel::verbose);
  logVerbose("v");
  logDebug("d");
  logInfo("i");
  logWarning("w");
  logError("e");
  const auto entries = systemLog_->entries();
  ASSERT_EQ(entries.size(), 5u);
  // Five levels map to three types: verbose shares one with debug, and warning shares one with
  // error.
  const SystemLogType expected[] = {SystemLogType::debug, SystemLogType::debug, SystemLogType::info,
                                    SystemLogType::error, SystemLogType::error};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].type, expected[i]) << entries[i].message;
  }
}

// Four threads log without pause while the minimum flips a thousand times between both ends of the
// scale.
TEST_F(LogTest, MinimumLevelSwitchesSafelyWhileOtherThreadsLog) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> loggers;
  for (int i = 0; i < 4; ++i) {
    loggers.emplace_back([&stop] {
      while (!stop.load()) logVerbose("busy");
    });
  }
  for (int i = 0; i < 1000; ++i) {
    vx::setMinimumLogSeverity(i % 2 ? LogLevel::error : LogLevel::verbose);
  }
  // Set while the loggers still run: their reads of the level must leave this last value in place.
  vx::setMinimumLogSeverity(LogLevel::warning);
  stop = true;
  for (auto& thread : loggers) thread.join();
  EXPECT_EQ(vx::minimumLogSeverity(), LogLevel::warning);
}

TEST(LogLevelForSettingTest, OnlyExactLowerCaseNamesLowerTheLevel) {
  struct Case {
    std::optional<std::string> value;
    LogLevel expected;
  };
  // Other spellings, blanks in front, an empty value and an absent one all end at info, so a
  // mistyped setting does not make the log more talkative.
  const Case cases[] = {
      {"trace", LogLevel::verbose}, {"debug", LogLevel::debug},     {"information", LogLevel::info},
      {"Debug", LogLevel::info},    {"TRACE", LogLevel::info},      {" debug", LogLevel::info},
      {"", LogLevel::info},         {std::nullopt, LogLevel::info},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vx::logLevelForSetting(c.value), c.expected) << c.value.value_or("(absent)");
  }
}

TEST(LogMessageShapesTest, TextOfTheSharedShapes) {
  EXPECT_EQ(vx::delayMessage(2'000'000'000), "Delay 2.0");
  // Delays come in nanoseconds and are cut to whole seconds, not rounded: one nanosecond short of
  // three seconds still reads 2.0.
  EXPECT_EQ(vx::delayMessage(2'999'999'999), "Delay 2.0");
  EXPECT_EQ(vx::delayMessage(0), "Delay 0.0");
  EXPECT_EQ(vx::errorDescription(std::runtime_error("broken")), "broken");
  EXPECT_EQ(vx::errorDescription(std::make_exception_ptr(std::runtime_error("lost"))), "lost");
  // A thrown int is no std::exception and has no text to offer, so a fixed one stands in.
  EXPECT_EQ(vx::errorDescription(std::make_exception_ptr(42)), "unknown error");
}

TEST_F(LogTest, ShapesWriteTheirPrefixes) {
  vx::setMinimumLogSeverity(LogLevel::verbose);
  logDelay(3'000'000'000ULL);
  logErrorWithTextAndError("Upload of ", std::string("a.txt"), std::runtime_error("denied"));
  logWarningWithError("Cannot read: ", std::runtime_error("gone"));
  logFailedToPushNetworkConnectionError(std::runtime_error("busy"));
  EXPECT_TRUE(systemLog_->contains("Delay 3.0"));
  // This shape puts ". Error: " between text and error, while the warning shape below joins the
  // two directly.
  EXPECT_TRUE(systemLog_->contains("Upload of a.txt. Error: denied"));
  EXPECT_TRUE(systemLog_->contains("Cannot read: gone"));
  EXPECT_TRUE(systemLog_->contains("Failed to push network connection error setting: busy"));
}

TEST_F(LogTest, XmlShapesPrintTheElementOnOneLine) {
  vx::setMinimumLogSeverity(LogLevel::verbose);
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<commands>\n  <command><result>1</result></command>\n</commands>"));
  logDebugWithXml("Reply: ", document.child("commands").child("command"));
  // pugixml returns an empty node for a child that does not exist; it must give a readable text,
  // not an empty one.
  logDebugWithXml("Missing: ", document.child("nothing"));
  EXPECT_TRUE(systemLog_->contains("Reply: <command><result>1</result></command>"));
  EXPECT_TRUE(systemLog_->contains("Missing: (no element)"));
}

// The file side is process-wide state that only grows, so these run in a fresh child
// process each (the death-test machinery), with failures reported through the exit code.
class LogSetUpDeathTest : public ::testing::Test {
 protected:
  // In this style the child starts the test program anew and runs just this test, so it inherits
  // neither threads nor log state from earlier tests.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  void TearDown() override {
    // Reached in the parent; the child leaves inside the EXPECT_EXIT block. The path is empty if a
    // test did not ask for a container.
    if (container_.empty()) return;
    std::error_code ignored;
    fs::remove_all(container_, ignored);
    // Otherwise a repeated run in the same process would take itself for the child and use a
    // folder that is gone.
    unsetenv(variable_.c_str());
  }

  // The child re-runs the test body and must find the parent's container, so its path
  // travels in an environment variable of the test's own.
  fs::path useContainer(const std::string& testName) {
    variable_ = "VX_TEST_CONTAINER_" + testName;
    // Already set means that this is the child: it must take over the folder as the parent left it
    // and not empty it.
    if (const char* existing = std::getenv(variable_.c_str())) {
      container_ = existing;
    } else {
      container_ =
          fs::temp_directory_path() / ("vx-log-" + testName + "-" + std::to_string(::getpid()));
      // A process id can come round again, so remains of an earlier run may lie under the same
      // name.
      fs::remove_all(container_);
      fs::create_directories(container_);
      setenv(variable_.c_str(), container_.c_str(), 1);
    }
    containerVariable_.emplace("CORVEXA_CONTAINER_DIR", container_.string());
    return container_;
  }

  static std::string allLogText(const fs::path& folder) {
    std::string text;
    std::error_code error;
    // With the error argument a folder that does not exist yet counts as empty instead of
    // throwing, which lets callers poll before the files are there. The order of the files is not
    // fixed, so tests only search the text.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      std::ifstream in(entry.path());
      std::stringstream content;
      content << in.rdbuf();
      text += content.str();
    }
    return text;
  }

  static std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }

  // Files are written by the logger's own thread; wait for `part` to show up.
  static bool eventuallyContains(const fs::path& folder, const std::string& part) {
    // The steady clock keeps the limit of ten seconds right even if the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (allLogText(folder).find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // For use in the child, where a failed gtest assertion would not reach the parent. Exit code 1
  // does not match the expected 0, and the text on stderr names the reason.
  static void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "failed: %s\n", what);
    // Ends at once, without exit handlers or static destructors, so a failure cannot get stuck in
    // the logger's shutdown.
    std::_Exit(1);
  }

 private:
  fs::path container_;
  std::string variable_;
  std::optional<vx::test::ScopedEnvironment> containerVariable_;
};

TEST_F(LogSetUpDeathTest, SetUpOnceResetAndAgain) {
  // Has to come before EXPECT_EXIT, so that the variable is set when the child starts.
  const auto container = useContainer("SetUpOnceResetAndAgain");
  const auto folder = container / "Logs" / "CorvexaQuorle";
  EXPECT_EXIT(
      {
        auto systemLog = std::make_shared<vx::test::RecordingSystemLog>();
        vx::platform::setSystemLog(systemLog);
        logDebug("before set-up");
        require(systemLog->contains("before set-up"), "a line before set-up reaches syslog");
        require(!fs::exists(container / "Logs"), "no file side before set-up");

        vx::setMinimumLogSeverity(LogLevel::error);
        vx::initConfigs(false, true, "CorvexaQuorle", false);
        require(vx::minimumLogSeverity() == LogLevel::verbose, "set-up lowers the minimum");
        require(vx::logFolderURL("CorvexaQuorle", false) == folder, "log folder location");
        require(eventuallyContains(folder, "| Info    | "), "logger enabled line in the file");
        require(eventuallyContains(folder, " - CorvexaQuorle Logger Enabled.\n"),
                "logger enabled text");

        vx::initConfigs(false, true, "CorvexaQuorle", false);
        logInfo("marker after second set-up");
        require(eventuallyContains(folder, "marker after second set-up"), "marker written");
        require(occurrences(allLogText(folder), "Logger Enabled.") == 1,
                "a second set-up writes nothing");

        fs::remove_all(container / "Logs");
        vx::resetLogConfigs();
        require(fs::is_directory(folder), "reset re-creates the folder");
        require(eventuallyContains(folder, "CorvexaQuorle Logger Enabled."),
                "reset writes the line again");

        logInfo("queued at exit");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Read by the parent once the child is gone. The child logged this line right before std::exit,
  // without waiting, so it can only be there if the exit itself wrote out the queue.
  EXPECT_NE(allLogText(folder).find("queued at exit"), std::string::npos)
      << "records still queued at exit are written";
}

// A restart of the file side loses no line that another thread logs while it
// runs: such a line waits for it and reaches the new files.
TEST_F(LogSetUpDeathTest, RestartsLoseNoLineLoggedMeanwhile) {
  const auto container = useContainer("RestartsLoseNoLineLoggedMeanwhile");
  const auto folder = container / "Logs" / "CorvexaQuorle";
  EXPECT_EXIT(
      {
        vx::initConfigs(false, true, "CorvexaQuorle", false);
        constexpr int lines = 3000;
        std::thread logging([] {
          // The full stop closes the number: a search for "meanwhile 1." does not hit "meanwhile
          // 10.".
          for (int n = 0; n < lines; ++n) logInfo("meanwhile " + std::to_string(n) + ".");
        });
        for (int restart = 0; restart < 50; ++restart) vx::resetLogConfigs();
        logging.join();
        vx::writeOutQueuedLogLines();
        const std::string text = allLogText(folder);
        for (int n = 0; n < lines; ++n) {
          // The queue was written out just before the files were read, so a line not found here is
          // lost and not merely late.
          require(text.find("meanwhile " + std::to_string(n) + ".\n") != std::string::npos,
                  "every line logged during the restarts is in the files");
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The same set-up call with its first argument true: lines still reach the system log, but not
// even the folder is made.
TEST_F(LogSetUpDeathTest, UnitTestModeKeepsLinesOutOfFiles) {
  const auto container = useContainer("UnitTestModeKeepsLinesOutOfFiles");
  EXPECT_EXIT(
      {
        auto systemLog = std::make_shared<vx::test::RecordingSystemLog>();
        vx::platform::setSystemLog(systemLog);
        vx::initConfigs(true, true, "CorvexaQuorle", false);
        logInfo("only in syslog");
        require(systemLog->contains("CorvexaQuorle Logger Enabled."), "enabled line in syslog");
        require(!fs::exists(container / "Logs"), "no log folder in unit-test mode");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LogSetUpDeathTest, UnusableFolderFallsBackToSyslog) {
  const auto container = useContainer("UnusableFolderFallsBackToSyslog");
  // A plain file under this name keeps the folder from being created. The temporary stream closes
  // at the end of the statement, so the file is in place before the child starts.
  std::ofstream(container / "Logs") << "a file where the folder belongs";
  EXPECT_EXIT(
      {
        auto systemLog = std::make_shared<vx::test::RecordingSystemLog>();
        vx::platform::setSystemLog(systemLog);
        vx::initConfigs(false, true, "CorvexaQuorle", false);
        const auto entries = systemLog->entries();
        require(!entries.empty() &&
                    entries.front().message ==
                        "Unable to access the Log folder - logging only with osLog" &&
                    entries.front().type == SystemLogType::error,
                "the failure goes to syslog as an error");
        require(systemLog->contains("CorvexaQuorle Logger Enabled."), "logging goes on");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LogSetUpDeathTest, NoContainerStopsTheProcess) {
  const auto container = useContainer("NoContainerStopsTheProcess");
  std::ofstream(container / "plain-file") << "x";
  // Nothing can be created beneath a plain file, not even by root, whom missing permissions would
  // not stop. This value replaces the one set by useContainer.
  vx::test::ScopedEnvironment unusable("CORVEXA_CONTAINER_DIR",
                                       (container / "plain-file" / "container").string());
  // Passes only if the process dies and its stderr matches the text.
  EXPECT_DEATH(vx::logFolderURL("CorvexaQuorle", false), "Could not get app group container URL");
}

// Needs no container: with the second argument true the result is an absolute path outside of it.
TEST(LogFolderTest, EndpointSecurityClientUsesTheFixedFolder) {
  EXPECT_EQ(vx::logFolderURL("CorvexaQuorle", true),
            fs::path("/Library/Logs/Vaultrix/Vaultrix Desktop/ESClient"));
}

}  // namespace
