#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vx {

// The waits of the update check; only tests change them.
struct AutoupdateDelays {
  // From the start of the check loop to its first pass.
  std::chrono::nanoseconds firstCheck = std::chrono::seconds(300);
  // From the end of one pass to the start of the next.
  std::chrono::nanoseconds interval = std::chrono::seconds(3600);
};

// Everything the update check is configured with, in one place: the build's
// values, which three process overrides replace (read at first use, as
// CORVEXA_EXTRA_CA_FILE is):
// - CORVEXA_UPDATE_HOST: host[:port] of the feed; scheme and path stay.
// - CORVEXA_UPDATE_SIGNING_KEY_FILE: a PEM file of the signing key; refused,
//   which leaves no key, when anybody but its owner (the user or root) may
//   write it.
// - CORVEXA_UPDATE_CHECK_DELAYS: "first,interval" in seconds.
struct AutoupdateConfiguration {
  std::string host;
  // The pinned update-signing public key (ES256 on P-256) in PEM; without one
  // every check fails.
  std::string signingKeyPem;
  AutoupdateDelays delays;
  // The running application's short version.
  std::string runningVersion;

  // "https://" + host + "/VXD/macos/update_stable.jwt"
  std::string feedURL() const;

  // The process's configuration, made once at first use.
  static const AutoupdateConfiguration& process();
  // The build's values with the overrides of an environment applied; a refused
  // override is logged.
  static AutoupdateConfiguration fromEnvironment(const std::optional<std::string>& host,
                                                 const std::optional<std::string>& signingKeyFile,
                                                 const std::optional<std::string>& delays);
};

}  // namespace vx
