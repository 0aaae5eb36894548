/*
 * Checks the version text first as a pure function of its arguments, then as the file
 * VersionInfo.log that the writer leaves in a folder. The file tests run in temporary folders and
 * cover a fresh write, an existing file, another writer's temporary file and a folder that cannot
 * be made. Failures are expected in the system log, not as exceptions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Common/Utilities/Constants.h"
#include "Common/Utilities/VersionInfoLog.h"
#include "Platform/BundleInfo.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TemporaryFolder;

std::string contents(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(VersionInfoLogTest, TextHasTheThreeLines) {
  // The extra 900 ms show that the fraction is cut and not rounded: the expected text says
  // 14:07:09, not 14:07:10.
  const auto time = std::chrono::system_clock::from_time_t(1709647629) +
                    std::chrono::milliseconds(900);  // 2024-03-05 14:07:09.900 UTC
  EXPECT_EQ(vx::versionInfoText("23.2.0", "unset", "1234", "Version 14.5 (Build 23F79)", time),
            "CorvexaQuorle 23.2.0 rev. unset/1234\n"
            "macOS Version 14.5 (Build 23F79) at 2024-03-05T14:07:09Z\n"
            "\n");
}

TEST(VersionInfoLogTest, WritesTheFileWithTheBundleValues) {
  TemporaryFolder folder;
  vx::writeVersionInfoAndSettings(folder.path() / "Info", std::nullopt, false);
  const auto text = contents(folder.path() / "Info" / "VersionInfo.log");
  // Put together from the running build's own values, so the test holds for whatever version is
  // built, with or without a commit hash.
  const std::string first = "CorvexaQuorle " + vx::Constants::bundleShortVersion() + " rev. " +
                            vx::platform::bundleInfoValue("GIT_COMMIT_HASH").value_or("unset") +
                            "/" + vx::Constants::bundleVersion() + "\n";
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_NE(text.find("\nmacOS "), std::string::npos);
  // The text ends with the Z of the time, its newline and one empty line.
  EXPECT_EQ(text.substr(text.size() - 3), "Z\n\n");
}

TEST(VersionInfoLogTest, ExistingFileIsLeftUntouchedUnlessRewritten) {
  TemporaryFolder folder;
  const auto file = folder.path() / "VersionInfo.log";
  // An empty file is enough to count as existing; it must still be empty after the call that does
  // not rewrite.
  std::ofstream(file).close();
  vx::writeVersionInfoAndSettings(folder.path(), std::nullopt, false);
  EXPECT_EQ(contents(file), "");
  vx::writeVersionInfoAndSettings(folder.path(), std::nullopt, true);
  EXPECT_NE(contents(file).find("CorvexaQuorle "), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

// Two test-mode instances on one container write the file at the same start.
TEST(VersionInfoLogTest, ATemporaryFileOfAnotherWriterIsLeftAlone) {
  TemporaryFolder folder;
  const auto othersTemporary = folder.path() / ".VersionInfo.log.tmp";
  std::ofstream(othersTemporary) << "half of another instance's text";
  vx::writeVersionInfoAndSettings(folder.path(), std::nullopt, false);
  EXPECT_EQ(contents(othersTemporary), "half of another instance's text");
  EXPECT_NE(contents(folder.path() / "VersionInfo.log").find("CorvexaQuorle "), std::string::npos);
}

TEST(VersionInfoLogTest, MissingParentIsNotCreatedAndTheFailureIsLogged) {
  TemporaryFolder folder;
  vx::test::ScopedRecordingSystemLog systemLog;
  // Both Logs and Info are missing here. In the test of the bundle values just the last folder was
  // missing, and there it was created.
  const auto info = folder.path() / "Logs" / "Info";
  EXPECT_NO_THROW(vx::writeVersionInfoAndSettings(info, std::nullopt, false));
  EXPECT_FALSE(fs::exists(folder.path() / "Logs"));
  bool warned = false;
  for (const auto& entry : systemLog->entries()) {
    // rfind with position 0 matches at the start of the message alone, so this is a prefix test.
    if (entry.message.rfind("Error writing version information to file: ", 0) == 0) {
      warned = entry.type == vx::platform::SystemLogType::error;
    }
  }
  EXPECT_TRUE(warned);
}

}  // namespace
