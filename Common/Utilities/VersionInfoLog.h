#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vx {

// Writes "VersionInfo.log" into the folder `path` (made without intermediate folders):
// which build runs on which system. An existing file is left untouched unless `rewrite`.
// Never throws; a failed write is logged as a warning. The backend passes no settings.
void writeVersionInfoAndSettings(const std::filesystem::path& path,
                                 const std::optional<std::map<std::string, std::string>>& settings,
                                 bool rewrite);

// The text of the file for the given values and time (UTC, whole seconds).
std::string versionInfoText(const std::string& shortVersion, const std::string& commit,
                            const std::string& build, const std::string& systemVersion,
                            std::chrono::system_clock::time_point time);

// The operating-system version as the host reports it.
std::string operatingSystemVersionString();

}  // namespace vx
