/*
 * Builds the settings of the update check by laying three optional overrides from the process
 * environment over values fixed at build time. Each override passes through its own parser, which
 * turns unusable text into an empty optional. What a refusal means differs: a bad host or bad
 * delays leave the earlier value standing, while a bad key file leaves no key at all.
 */
#include "Backend/AutoUpdate/AutoupdateConfiguration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/url/parse.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AutoupdateBuildValues.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"

namespace vx {
namespace {

constexpr const char* kFeedPath = "/VXD/macos/update_stable.jwt";

// A variable set to empty text counts as unset, so it neither replaces a build value nor logs a
// refusal.
std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A host and optional port only: anything that would change the scheme, the
// path or the credentials of the feed URL is refused.
bool isHostAndPort(const std::string& host) {
  // The view parsed below refers into this text.
  const std::string text = "https://" + host + kFeedPath;
  auto url = boost::urls::parse_uri(text);
  return url && !url->host().empty() && !url->has_userinfo() && !url->has_query() &&
         !url->has_fragment() && url->encoded_path() == kFeedPath;
}

// Every failure ends in a logged message and an empty result, never an exception. The tests and
// the read use the same descriptor, so the file that was tested is the one read even if the path
// is replaced meanwhile.
std::optional<std::string> signingKeyFrom(const std::string& file) {
  // Opened without waiting: a named pipe in its place, refused below, would
  // otherwise hold for ever the server's event loop, on which the update task starts.
  platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
    logError("Update signing key file " + file + " is not readable: " + std::strerror(errno));
    return std::nullopt;
  }
  const bool ownedByUs = info.st_uid == ::geteuid() || info.st_uid == 0;
  if (!S_ISREG(info.st_mode) || !ownedByUs || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    logError("Update signing key file " + file +
             " refused: it is no regular file that only its owner may write");
    return std::nullopt;
  }
  try {
    return platform::fileContents(fd.get(), file);
  } catch (const std::exception& error) {
    logError("Update signing key file " + file + " is not readable: " + errorDescription(error));
    return std::nullopt;
  }
}

// The whole text must be one number: from_chars skips no leading blanks, and a rest such as the
// "s" in "10s" is refused. The upper limit of 1e9 seconds is 1e18 nanoseconds, which still fits
// the 64-bit count that delaysFrom converts to.
std::optional<double> secondsFrom(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0 || value > 1e9) {
    return std::nullopt;
  }
  return value;
}

// Splits at the first comma, so "0.5,10" gives 500 ms and 10 s, while "1,2,3" fails because "2,3"
// is no number. One bad half refuses both.
std::optional<AutoupdateDelays> delaysFrom(const std::string& text) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto first = secondsFrom(std::string_view(text).substr(0, comma));
  auto interval = secondsFrom(std::string_view(text).substr(comma + 1));
  if (!first || !interval) return std::nullopt;
  AutoupdateDelays delays;
  delays.firstCheck =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(*first));
  delays.interval = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(*interval));
  return delays;
}

}  // namespace

std::string AutoupdateConfiguration::feedURL() const {
  return "https://" + host + kFeedPath;
}

// The object is never deleted, so the reference stays valid even while other static objects are
// destroyed at exit. Later changes to the environment have no effect.
const AutoupdateConfiguration& AutoupdateConfiguration::process() {
  static const auto* configuration = new AutoupdateConfiguration(fromEnvironment(
      environmentValue("CORVEXA_UPDATE_HOST"), environmentValue("CORVEXA_UPDATE_SIGNING_KEY_FILE"),
      environmentValue("CORVEXA_UPDATE_CHECK_DELAYS")));
  return *configuration;
}

AutoupdateConfiguration AutoupdateConfiguration::fromEnvironment(
    const std::optional<std::string>& host, const std::optional<std::string>& signingKeyFile,
    const std::optional<std::string>& delays) {
  AutoupdateConfiguration configuration;
  configuration.host = VX_UPDATE_HOST;
  configuration.signingKeyPem = VX_UPDATE_SIGNING_KEY_PEM;
  configuration.runningVersion = Constants::bundleShortVersion();
  if (host) {
    if (isHostAndPort(*host)) {
      configuration.host = *host;
    } else {
      logError("CORVEXA_UPDATE_HOST refused: \"" + *host + "\" is no host[:port]");
    }
  }
  if (signingKeyFile) {
    // A refused file leaves no key rather than the build's: the checks fail.
    configuration.signingKeyPem = signingKeyFrom(*signingKeyFile).value_or("");
  }
  if (delays) {
    if (auto parsed = delaysFrom(*delays)) {
      configuration.delays = *parsed;
    } else {
      logError("CORVEXA_UPDATE_CHECK_DELAYS refused: \"" + *delays +
               "\" is no \"first,interval\" in seconds");
    }
  }
  return configuration;
}

}  // namespace vx
