#pragma once

#include <filesystem>
#include <string>

namespace vx {

// A newer installer that the auto-updater has downloaded and hands to the ES
// client through the GetAutoupdates stream.
struct NewAutoUpdate {
  std::filesystem::path jwtFile;     // the downloaded update-feed file
  std::filesystem::path updateFile;  // the installer
  std::string gitVersion;
  std::string displayVersion;

  bool operator==(const NewAutoUpdate&) const = default;
};

}  // namespace vx
