/*
 * Compares the bundle values found by key with the constants of the build, and checks that other
 * keys give nothing.
 */
#include <gtest/gtest.h>

#include "BundleInfoValues.h"
#include "Platform/BundleInfo.h"

namespace {

TEST(BundleInfoTest, KnownKeysGiveTheBuildValues) {
  EXPECT_EQ(vx::platform::bundleInfoValue("CFBundleShortVersionString"),
            VX_CFBUNDLE_SHORT_VERSION_STRING);
  EXPECT_EQ(vx::platform::bundleInfoValue("CFBundleVersion"), VX_CFBUNDLE_VERSION);
  EXPECT_EQ(vx::platform::bundleInfoValue("APP_BUNDLE_ID"), VX_APP_BUNDLE_ID);
  EXPECT_TRUE(vx::platform::bundleInfoValue("BUILD_DATE_TIME"));
  EXPECT_EQ(vx::platform::appGroupIdentifier(), VX_APP_GROUP_ID);
}

TEST(BundleInfoTest, UnknownKeysAreAbsent) {
  // Lookup is exact: a different case or a trailing space makes a key unknown, and so does an
  // empty one.
  for (const char* key : {"", "CFBundleName", "cfbundleversion", "CFBundleVersion "}) {
    EXPECT_FALSE(vx::platform::bundleInfoValue(key)) << key;
  }
}

}  // namespace
