#include "Common/Utilities/VersionInfoLog.h"

#include <fmt/format.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <system_error>

#include "Common/Utilities/AtomicFile.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Platform/BundleInfo.h"

namespace vx {

namespace {

std::string isoTimestamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string osReleaseName() {
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    constexpr std::string_view kKey = "PRETTY_NAME=";
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

}  // namespace

std::string operatingSystemVersionString() {
  utsname host{};
  if (uname(&host) != 0) return osReleaseName();
  const std::string text = fmt::format("Version {} (Build {})", host.release, host.version);
  const std::string name = osReleaseName();
  return name.empty() ? text : fmt::format("{} {}", name, text);
}

std::string versionInfoText(const std::string& shortVersion, const std::string& commit,
                            const std::string& build, const std::string& systemVersion,
                            std::chrono::system_clock::time_point time) {
  return fmt::format("CorvexaQuorle {} rev. {}/{}\nmacOS {} at {}\n\n", shortVersion, commit, build,
                     systemVersion, isoTimestamp(time));
}

void writeVersionInfoAndSettings(const std::filesystem::path& path,
                                 const std::optional<std::map<std::string, std::string>>&,
                                 bool rewrite) {
  std::error_code ignored;
  std::filesystem::create_directory(path, ignored);
  const auto file = path / "VersionInfo.log";
  if (!rewrite && std::filesystem::exists(std::filesystem::symlink_status(file, ignored))) return;
  try {
    const auto text = versionInfoText(
        platform::bundleInfoValue("CFBundleShortVersionString").value_or("0.0.0"),
        platform::bundleInfoValue("GIT_COMMIT_HASH").value_or("unset"), Constants::bundleVersion(),
        operatingSystemVersionString(), std::chrono::system_clock::now());
    // Two test-mode instances on one container may write it at the same time.
    writeFileAtomically(file, text, 0644);
  } catch (const std::exception& error) {
    logWarning("Error writing version information to file: " + errorDescription(error));
  }
}

}  // namespace vx
