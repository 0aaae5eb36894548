#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "Common/Server/Http/SystemAuthorities.h"

namespace vx {

// The authorities a transfer trusts: a bundle file, which curl parses whole
// into every new connection, and a hashed folder, from which a handshake loads
// only the ones it needs.
struct CurlTrust {
  std::optional<std::string> file;
  std::optional<std::string> folder;

  // From curl's built-in locations (`builtIn`: its bundle and folder, beside
  // OpenSSL's own) and the extra authority file when there is one. Without an
  // extra file the system's authorities are trusted, from the folder alone
  // when it stands for the bundle: curl would otherwise parse the whole system
  // bundle (about 140 authorities, tens of milliseconds) for each connection
  // and keep it for as long as the connection lives. An extra file is named
  // beside the system's folder, as curl takes one file only.
  static CurlTrust choose(const SystemAuthorities& builtIn,
                          const std::optional<std::string>& extraFile);
  // The choice for this process: curl's built-in locations, looked at once,
  // and the extra authority file as it is now.
  static CurlTrust current();

  void applyTo(CURL* easy) const;
};

}  // namespace vx
