#pragma once

#include <memory>
#include <string>

namespace vx {

// URL-loading error codes, in the numbering the server-side tooling and the
// connection tests use.
struct UrlErrorCode {
  static constexpr int unknown = -1;
  static constexpr int cancelled = -999;
  static constexpr int badURL = -1000;
  static constexpr int timedOut = -1001;
  static constexpr int unsupportedURL = -1002;
  static constexpr int cannotFindHost = -1003;
  static constexpr int cannotConnectToHost = -1004;
  static constexpr int networkConnectionLost = -1005;
  static constexpr int dnsLookupFailed = -1006;
  static constexpr int httpTooManyRedirects = -1007;
  static constexpr int notConnectedToInternet = -1009;
  static constexpr int badServerResponse = -1011;
  static constexpr int cannotDecodeContentData = -1016;
  static constexpr int internationalRoamingOff = -1018;
  static constexpr int callIsActive = -1019;
  static constexpr int dataNotAllowed = -1020;
  static constexpr int requestBodyStreamExhausted = -1021;
  static constexpr int dataLengthExceedsMaximum = -1103;
  static constexpr int secureConnectionFailed = -1200;
  static constexpr int serverCertificateUntrusted = -1202;
  static constexpr int clientCertificateRequired = -1206;
  static constexpr int cannotCreateFile = -3000;
  static constexpr int cannotWriteToFile = -3003;
};

// Proxy failures of the transport (the CFNetwork error domain).
struct CFNetworkErrorCode {
  static constexpr int httpProxyConnectionFailure = 310;
  static constexpr int httpBadProxyCredentials = 311;
};

// The error beneath the HTTP layer: a URL-loading error that may wrap the POSIX
// error of the socket (Linux errno values), or a proxy failure.
struct PlatformError {
  enum class Domain { urlLoading, posix, cfNetwork, other };

  Domain domain = Domain::other;
  int code = 0;
  std::string description;
  std::shared_ptr<const PlatformError> underlying;

  static PlatformError urlLoading(int code, std::string description,
                                  std::shared_ptr<const PlatformError> underlying = nullptr);
  static PlatformError posix(int errnoValue);
  static PlatformError cfNetwork(int code, std::string description);

  // One line per level of the chain, for failure logs.
  std::string dump() const;
};

std::string domainName(PlatformError::Domain domain);

// The description of a URL-loading code, the same words whichever transport failed.
std::string urlErrorDescription(int urlCode);

}  // namespace vx
