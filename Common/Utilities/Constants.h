#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vx {

// Process-wide values that many parts of the backend read.
struct Constants {
  // The application group's container; absent when the process has no access to it.
  static std::optional<std::filesystem::path> appGroupContainerURL();
  // Backslash, slash, colon, asterisk, question mark, double quote, less-than,
  // greater-than and vertical bar.
  static const std::string& invalidFileNameCharacters();
  // "CFBundleVersion" of the bundle information, "0.0.0" when absent.
  static const std::string& bundleVersion();
  // "CFBundleShortVersionString" of the bundle information, "0.0.0" when absent.
  static const std::string& bundleShortVersion();
  // The mass-deployment property lists in the preferences folder.
  static std::optional<std::filesystem::path> defaultConfigPlistURL();
  static std::optional<std::filesystem::path> overrideConfigPlistURL();
};

// The bundle identifier followed by ".pathContentsChangedNotification".
const std::string& pathContentsChangedNotification();

}  // namespace vx
