/*
 * Turns a libcurl result into the platform error reported for a failed transfer.
 * platformErrorFromCurl looks for a proxy failure first, by the CONNECT status and then by the
 * result code, and only after that consults the table through urlErrorCodeForCurl. The order
 * matters, since a tunnel refused by a proxy can end with a general result code that the table
 * would map to a lost connection.
 */
#include "Common/Server/Errors/CurlErrorTable.h"

#include <array>
#include <utility>

namespace vx {
namespace {

// One mapping of the table below. The array size there has to match the number of rows: spare
// elements would be zero-filled and so match CURLE_OK, which is 0.
struct Row {
  CURLcode curl;
  int urlCode;
};

// Every libcurl result a transfer of ours can end with, and the URL-loading
// kind it stands for.
constexpr std::array<Row, 30> kRows{{
    {CURLE_UNSUPPORTED_PROTOCOL, UrlErrorCode::unsupportedURL},
    {CURLE_URL_MALFORMAT, UrlErrorCode::badURL},
    {CURLE_COULDNT_RESOLVE_HOST, UrlErrorCode::cannotFindHost},
    {CURLE_COULDNT_CONNECT, UrlErrorCode::cannotConnectToHost},
    {CURLE_WEIRD_SERVER_REPLY, UrlErrorCode::badServerResponse},
    {CURLE_HTTP2, UrlErrorCode::networkConnectionLost},
    {CURLE_PARTIAL_FILE, UrlErrorCode::networkConnectionLost},
    {CURLE_READ_ERROR, UrlErrorCode::requestBodyStreamExhausted},
    {CURLE_OPERATION_TIMEDOUT, UrlErrorCode::timedOut},
    {CURLE_SSL_CONNECT_ERROR, UrlErrorCode::secureConnectionFailed},
    {CURLE_ABORTED_BY_CALLBACK, UrlErrorCode::cancelled},
    {CURLE_TOO_MANY_REDIRECTS, UrlErrorCode::httpTooManyRedirects},
    {CURLE_GOT_NOTHING, UrlErrorCode::networkConnectionLost},
    {CURLE_SEND_ERROR, UrlErrorCode::networkConnectionLost},
    {CURLE_RECV_ERROR, UrlErrorCode::networkConnectionLost},
    {CURLE_SSL_CERTPROBLEM, UrlErrorCode::secureConnectionFailed},
    {CURLE_SSL_CIPHER, UrlErrorCode::secureConnectionFailed},
    {CURLE_PEER_FAILED_VERIFICATION, UrlErrorCode::serverCertificateUntrusted},
    {CURLE_BAD_CONTENT_ENCODING, UrlErrorCode::cannotDecodeContentData},
    {CURLE_FILESIZE_EXCEEDED, UrlErrorCode::dataLengthExceedsMaximum},
    {CURLE_SSL_ENGINE_INITFAILED, UrlErrorCode::secureConnectionFailed},
    {CURLE_SSL_CACERT_BADFILE, UrlErrorCode::secureConnectionFailed},
    {CURLE_SSL_SHUTDOWN_FAILED, UrlErrorCode::secureConnectionFailed},
    {CURLE_SSL_CRL_BADFILE, UrlErrorCode::serverCertificateUntrusted},
    {CURLE_SSL_ISSUER_ERROR, UrlErrorCode::serverCertificateUntrusted},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, UrlErrorCode::serverCertificateUntrusted},
    {CURLE_SSL_INVALIDCERTSTATUS, UrlErrorCode::serverCertificateUntrusted},
    {CURLE_HTTP2_STREAM, UrlErrorCode::networkConnectionLost},
    {CURLE_SSL_CLIENTCERT, UrlErrorCode::clientCertificateRequired},
    {CURLE_WRITE_ERROR, UrlErrorCode::cannotWriteToFile},
}};

}  // namespace

// Searches the table from the top and returns the first match. A code without a row, CURLE_OK
// included, gives unknown.
int urlErrorCodeForCurl(CURLcode code) {
  for (const Row& row : kRows) {
    if (row.curl == code) return row.urlCode;
  }
  return UrlErrorCode::unknown;
}

PlatformError platformErrorFromCurl(CURLcode code, long osErrno, const std::string& detail,
                                    long proxyConnectStatus) {
  // Without a detail text, libcurl's generic description of the code is used, so the brackets in
  // the messages below are not left empty for lack of a detail.
  std::string text = detail.empty() ? curl_easy_strerror(code) : detail;
  // Both statuses count as refused credentials. A 407 ends here and a 502 in the next branch,
  // while 200 or the default 0 passes both and leaves the decision to the result code.
  if (proxyConnectStatus == 401 || proxyConnectStatus == 407) {
    return PlatformError::cfNetwork(CFNetworkErrorCode::httpBadProxyCredentials,
                                    "The proxy server refused the credentials (" + text + ")");
  }
  if (proxyConnectStatus >= 300) {
    return PlatformError::cfNetwork(CFNetworkErrorCode::httpProxyConnectionFailure,
                                    "The proxy server could not be used (" + text + ")");
  }
  // A proxy that cannot be reached or that refuses us is the proxy's failure,
  // not the file server's.
  if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_PROXY) {
    return PlatformError::cfNetwork(CFNetworkErrorCode::httpProxyConnectionFailure,
                                    "The proxy server could not be used (" + text + ")");
  }
  int urlCode = urlErrorCodeForCurl(code);
  std::shared_ptr<const PlatformError> socketError;
  // With an errno of 0 socketError stays null, and the URL-loading error has nothing beneath it.
  if (osErrno != 0) {
    socketError = std::make_shared<PlatformError>(PlatformError::posix(static_cast<int>(osErrno)));
  }
  return PlatformError::urlLoading(urlCode, urlErrorDescription(urlCode) + " (" + text + ")",
                                   std::move(socketError));
}

}  // namespace vx
