/*
 * Checks how the container and preferences folders are chosen from environment variables and what
 * happens when the container cannot be used. Each test sets or clears the variables it depends on
 * through scoped objects, so the environment of the machine does not decide the result. Container
 * paths lie in a temporary folder because looking up the directory also creates it; asking for the
 * location does not.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Platform/BundleInfo.h"
#include "Platform/Container.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using vx::test::ScopedEnvironment;
using vx::test::TemporaryFolder;

// One row of the table: three variables and the container they should lead to. An absent optional
// stands for an unset variable or, in expected, for no container, which differs from an empty
// string.
struct Location {
  const char* name;
  std::optional<std::string> override;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::optional<std::string> expected;  // relative to the temporary folder
};

class ContainerTest : public ::testing::TestWithParam<Location> {
 protected:
  // Moves an absolute path below the temporary folder, so "/x" becomes that folder plus "/x".
  // Relative and empty values pass unchanged, since the tests need them to arrive as they are.
  static std::optional<std::string> under(const TemporaryFolder& folder,
                                          const std::optional<std::string>& relative) {
    if (!relative) return std::nullopt;
    // The empty test comes first because front() on an empty string is undefined.
    if (relative->empty() || relative->front() != '/') return *relative;
    return folder.path().string() + *relative;
  }

  TemporaryFolder folder_;
};

// Added as a folder name below the XDG and home locations, but not below the override, which is
// the container itself.
const std::string kGroup = std::string(vx::platform::appGroupIdentifier());

TEST_P(ContainerTest, FindsTheContainer) {
  const auto& c = GetParam();
  ScopedEnvironment override("CORVEXA_CONTAINER_DIR", under(folder_, c.override));
  ScopedEnvironment xdg("XDG_DATA_HOME", under(folder_, c.xdg));
  ScopedEnvironment home("HOME", under(folder_, c.home));
  const auto found = vx::platform::appGroupContainerDirectory();
  const auto expected = under(folder_, c.expected);
  // Stops here on a mismatch, so neither optional is read while empty further down.
  ASSERT_EQ(found.has_value(), expected.has_value());
  if (!expected) return;
  EXPECT_EQ(*found, fs::path(*expected));
  // The lookup has to leave a usable folder behind; none of the expected ones existed before.
  EXPECT_TRUE(fs::is_directory(*found));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, ContainerTest,
    ::testing::Values(
        Location{"override", "/o", "/x", "/h", "/o"},
        Location{"xdg", std::nullopt, "/x", "/h", "/x/" + kGroup},
        Location{"home", std::nullopt, std::nullopt, "/h", "/h/.local/share/" + kGroup},
        Location{"relativeXdgIgnored", std::nullopt, "rel", "/h", "/h/.local/share/" + kGroup},
        Location{"emptyOverrideIgnored", "", std::nullopt, "/h", "/h/.local/share/" + kGroup},
        Location{"nowhere", std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerCreationTest, NewContainerIsPrivateAndUnusableOneIsAbsent) {
  TemporaryFolder folder;
  {
    // The inner block ends this override before the second one is set for the same variable.
    ScopedEnvironment override("CORVEXA_CONTAINER_DIR", (folder.path() / "new").string());
    ASSERT_TRUE(vx::platform::appGroupContainerDirectory());
    struct stat info {};
    ASSERT_EQ(stat((folder.path() / "new").c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type: access for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  std::ofstream(folder.path() / "file") << "x";
  // A plain file stands where a parent folder is needed, so the container cannot be created.
  ScopedEnvironment override("CORVEXA_CONTAINER_DIR", (folder.path() / "file" / "c").string());
  EXPECT_FALSE(vx::platform::appGroupContainerDirectory());
}

// The reason is the second line of the fatal stop, so it must tell what to mend.
TEST(ContainerAccessTest, AnUnusableContainerIsNamedWithItsReason) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "file") << "x";
  struct Case {
    const char* name;
    fs::path container;
    std::string reason;
  };
  const Case cases[] = {
      {"a plain file", folder.path() / "file", "it is not a folder"},
      {"below a plain file", folder.path() / "file" / "c", "it cannot be created: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment override("CORVEXA_CONTAINER_DIR", c.container.string());
    const auto access = vx::platform::accessAppGroupContainer();
    EXPECT_FALSE(access.directory);
    // The message repeats the path as configured and then the reason, so both cases pin the whole
    // text.
    EXPECT_EQ(access.failure, "Container folder " + c.container.string() + ": " + c.reason);
  }
  // Each override of the loop has ended with its turn; with all three variables cleared there is
  // no path to name.
  ScopedEnvironment noOverride("CORVEXA_CONTAINER_DIR", std::nullopt);
  ScopedEnvironment noXdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnvironment noHome("HOME", std::nullopt);
  EXPECT_EQ(vx::platform::accessAppGroupContainer().failure,
            "No container folder: none of CORVEXA_CONTAINER_DIR, XDG_DATA_HOME and HOME is set");
}

TEST(ContainerLocationTest, IsFoundByTheSameRulesWithoutMakingTheFolder) {
  TemporaryFolder folder;
  ScopedEnvironment noOverride("CORVEXA_CONTAINER_DIR", std::nullopt);
  ScopedEnvironment noXdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnvironment home("HOME", folder.path().string());
  const auto location = vx::platform::appGroupContainerLocation();
  ASSERT_TRUE(location);
  EXPECT_FALSE(fs::exists(*location));
  // This call does create the folder, and it must arrive at the path that was merely computed
  // before.
  EXPECT_EQ(vx::platform::appGroupContainerDirectory(), location);
}

TEST(PreferencesDirectoryTest, FollowsOverrideThenXdgThenHome) {
  // The scoped objects stay alive to the end of the test, so each step removes the stronger source
  // and uncovers the next. With HOME alone, "/home/u" gives "/home/u/.config".
  ScopedEnvironment override("CORVEXA_PREFERENCES_DIR", "/etc/prefs");
  EXPECT_EQ(vx::platform::preferencesDirectory(), fs::path("/etc/prefs"));
  ScopedEnvironment noOverride("CORVEXA_PREFERENCES_DIR", std::nullopt);
  ScopedEnvironment xdg("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(vx::platform::preferencesDirectory(), fs::path("/cfg"));
  ScopedEnvironment noXdg("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnvironment home("HOME", "/home/u");
  EXPECT_EQ(vx::platform::preferencesDirectory(), fs::path("/home/u/.config"));
  ScopedEnvironment noHome("HOME", std::nullopt);
  EXPECT_FALSE(vx::platform::preferencesDirectory());
}

}  // namespace
