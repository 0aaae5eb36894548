/*
 * Supplies bundle versions, file locations and a notification name from the platform layer. The
 * strings are built on the first call and kept until the process ends, so references to them stay
 * valid, while the paths are looked up again on each call.
 */
#include "Common/Utilities/Constants.h"

#include "BundleInfoValues.h"
#include "Platform/BundleInfo.h"
#include "Platform/Container.h"

namespace vx {

namespace {

std::string bundleStringOrDefault(const char* key) {
  return platform::bundleInfoValue(key).value_or("0.0.0");
}

std::optional<std::filesystem::path> preferencesFile(const char* name) {
  auto folder = platform::preferencesDirectory();
  if (!folder) return std::nullopt;
  // Only the path is built here; the file itself may not exist.
  return *folder / name;
}

}  // namespace

std::optional<std::filesystem::path> Constants::appGroupContainerURL() {
  return platform::appGroupContainerDirectory();
}

const std::string& Constants::invalidFileNameCharacters() {
  static const std::string characters = "\\/:*?\"<>|";
  return characters;
}

const std::string& Constants::bundleVersion() {
  // A missing key is cached too: "0.0.0" then stays until the process ends.
  static const std::string version = bundleStringOrDefault("CFBundleVersion");
  return version;
}

const std::string& Constants::bundleShortVersion() {
  static const std::string version = bundleStringOrDefault("CFBundleShortVersionString");
  return version;
}

std::optional<std::filesystem::path> Constants::defaultConfigPlistURL() {
  return preferencesFile(VX_BUNDLE_ID_PREFIX ".defaultcfg.plist");
}

std::optional<std::filesystem::path> Constants::overrideConfigPlistURL() {
  return preferencesFile(VX_BUNDLE_ID_PREFIX ".overridecfg.plist");
}

const std::string& pathContentsChangedNotification() {
  // The identifier from the bundle information wins; the built-in one stands in when that is
  // absent.
  static const std::string name =
      platform::bundleInfoValue("APP_BUNDLE_ID").value_or(VX_APP_BUNDLE_ID) +
      ".pathContentsChangedNotification";
  return name;
}

}  // namespace vx
