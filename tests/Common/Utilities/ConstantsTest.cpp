#include <gtest/gtest.h>

#include "BundleInfoValues.h"
#include "Common/Utilities/Constants.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using vx::Constants;
using vx::test::ScopedEnvironment;
using vx::test::TemporaryFolder;

TEST(ConstantsTest, ContainerFollowsTheOverrideVariable) {
  TemporaryFolder folder;
  ScopedEnvironment container("CORVEXA_CONTAINER_DIR", (folder.path() / "c").string());
  EXPECT_EQ(Constants::appGroupContainerURL(), folder.path() / "c");
  EXPECT_TRUE(fs::is_directory(folder.path() / "c"));
}

TEST(ConstantsTest, PropertyListsLieInThePreferencesFolder) {
  TemporaryFolder folder;
  ScopedEnvironment preferences("CORVEXA_PREFERENCES_DIR", folder.path().string());
  EXPECT_EQ(Constants::defaultConfigPlistURL(),
            folder.path() / (VX_BUNDLE_ID_PREFIX ".defaultcfg.plist"));
  EXPECT_EQ(Constants::overrideConfigPlistURL(),
            folder.path() / (VX_BUNDLE_ID_PREFIX ".overridecfg.plist"));
}

TEST(ConstantsTest, FixedValues) {
  EXPECT_EQ(Constants::invalidFileNameCharacters(), std::string("\\/:*?\"<>|"));
  EXPECT_EQ(Constants::bundleVersion(), VX_CFBUNDLE_VERSION);
  EXPECT_EQ(Constants::bundleShortVersion(), VX_CFBUNDLE_SHORT_VERSION_STRING);
  EXPECT_EQ(vx::pathContentsChangedNotification(),
            VX_APP_BUNDLE_ID ".pathContentsChangedNotification");
}

}  // namespace
