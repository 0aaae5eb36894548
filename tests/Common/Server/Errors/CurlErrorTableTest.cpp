/*
 * Pins how a libcurl result becomes a platform error and how two separate judges then read that
 * error: the REST layer, which decides whether a failure counts as a lost connection, and the
 * network-status plugin, which decides whether to report it. The first test varies the libcurl
 * code alone; the second adds a socket errno or a proxy's HTTP status, which can change the
 * outcome.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "Common/Server/Errors/CurlErrorTable.h"
#include "Common/Server/Errors/HttpError.h"
#include "Common/Server/Http/NetworkStatusPlugin.h"
#include "Common/Server/VaultrixREST.h"

namespace vx {
namespace {

// The two flags are independent of each other. A malformed URL is retryable but not reported, a
// failed TLS handshake is reported but not retryable, and a timeout is both.
struct Row {
  CURLcode curl;
  // Expected code within the urlLoading domain; failures of a proxy belong to another domain and
  // are tested separately.
  int urlCode;
  bool retryable;  // the call's failure mapping takes it for a lost connection
  bool reported;   // the network-status plugin reports NetworkError
};

TEST(CurlErrorTableTest, EveryLibcurlResultHasItsKind) {
  // TLS results fall into three groups: failures of the connection or its setup are reported,
  // while an untrusted server certificate and a missing client certificate are not. Running out of
  // memory has no kind of its own and becomes unknown.
  const Row rows[] = {
      {CURLE_UNSUPPORTED_PROTOCOL, UrlErrorCode::unsupportedURL, true, false},
      {CURLE_URL_MALFORMAT, UrlErrorCode::badURL, true, false},
      {CURLE_COULDNT_RESOLVE_HOST, UrlErrorCode::cannotFindHost, true, true},
      {CURLE_COULDNT_CONNECT, UrlErrorCode::cannotConnectToHost, true, true},
      {CURLE_WEIRD_SERVER_REPLY, UrlErrorCode::badServerResponse, false, false},
      {CURLE_HTTP2, UrlErrorCode::networkConnectionLost, true, true},
      {CURLE_PARTIAL_FILE, UrlErrorCode::networkConnectionLost, true, true},
      {CURLE_READ_ERROR, UrlErrorCode::requestBodyStreamExhausted, false, false},
      {CURLE_OPERATION_TIMEDOUT, UrlErrorCode::timedOut, true, true},
      {CURLE_SSL_CONNECT_ERROR, UrlErrorCode::secureConnectionFailed, false, true},
      {CURLE_ABORTED_BY_CALLBACK, UrlErrorCode::cancelled, false, false},
      {CURLE_TOO_MANY_REDIRECTS, UrlErrorCode::httpTooManyRedirects, false, false},
      {CURLE_GOT_NOTHING, UrlErrorCode::networkConnectionLost, true, true},
      {CURLE_SEND_ERROR, UrlErrorCode::networkConnectionLost, true, true},
      {CURLE_RECV_ERROR, UrlErrorCode::networkConnectionLost, true, true},
      {CURLE_SSL_CERTPROBLEM, UrlErrorCode::secureConnectionFailed, false, true},
      {CURLE_SSL_CIPHER, UrlErrorCode::secureConnectionFailed, false, true},
      {CURLE_PEER_FAILED_VERIFICATION, UrlErrorCode::serverCertificateUntrusted, false, false},
      {CURLE_BAD_CONTENT_ENCODING, UrlErrorCode::cannotDecodeContentData, false, false},
      {CURLE_FILESIZE_EXCEEDED, UrlErrorCode::dataLengthExceedsMaximum, false, false},
      {CURLE_SSL_ENGINE_INITFAILED, UrlErrorCode::secureConnectionFailed, false, true},
      {CURLE_SSL_CACERT_BADFILE, UrlErrorCode::secureConnectionFailed, false, true},
      {CURLE_SSL_SHUTDOWN_FAILED, UrlErrorCode::secureConnectionFailed, false, true},
      {CURLE_SSL_CRL_BADFILE, UrlErrorCode::serverCertificateUntrusted, false, false},
      {CURLE_SSL_ISSUER_ERROR, UrlErrorCode::serverCertificateUntrusted, false, false},
      {CURLE_SSL_PINNEDPUBKEYNOTMATCH, UrlErrorCode::serverCertificateUntrusted, false, false},
      {CURLE_SSL_INVALIDCERTSTATUS, UrlErrorCode::serverCertificateUntrusted, false, false},
      {CURLE_HTTP2_STREAM, UrlErrorCode::networkConnectionLost, true, true},
      {CURLE_SSL_CLIENTCERT, UrlErrorCode::clientCertificateRequired, false, false},
      {CURLE_WRITE_ERROR, UrlErrorCode::cannotWriteToFile, false, false},
      {CURLE_OUT_OF_MEMORY, UrlErrorCode::unknown, false, false},
  };
  for (const Row& row : rows) {
    // Adds libcurl's text for the code to a failure message, since the loop would otherwise not
    // tell which row failed.
    SCOPED_TRACE(curl_easy_strerror(row.curl));
    // Errno 0 and an empty message leave the libcurl code as the only input.
    PlatformError error = platformErrorFromCurl(row.curl, 0, "");
    EXPECT_EQ(error.domain, PlatformError::Domain::urlLoading);
    EXPECT_EQ(error.code, row.urlCode);
    HttpError failure = HttpError::transport(error, "https://h/");
    EXPECT_EQ(VaultrixREST::isNetworkConnectionError(failure), row.retryable);
    EXPECT_EQ(NetworkStatusPlugin::isConnectionError(&error), row.reported);
  }
}

TEST(CurlErrorTableTest, SocketErrorsAndProxyFailures) {
  // EACCES is the one errno here that is not taken for a connection problem, which shows that the
  // plugin looks at the value and not merely at the presence of a socket error.
  struct Case {
    int osErrno;
    bool reported;
  } sockets[] = {{ENETDOWN, true},     {ENETUNREACH, true}, {EHOSTUNREACH, true},
                 {ECONNREFUSED, true}, {ECONNRESET, true},  {ECONNABORTED, true},
                 {ETIMEDOUT, true},    {EPIPE, true},       {EACCES, false}};
  for (const Case& c : sockets) {
    // A failure whose own kind is not a connection kind still counts through its socket error.
    PlatformError error = platformErrorFromCurl(CURLE_WEIRD_SERVER_REPLY, c.osErrno, "");
    // Has to stop the test on failure, because the next lines dereference the underlying error.
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->domain, PlatformError::Domain::posix);
    EXPECT_EQ(error.underlying->code, c.osErrno);
    // The wrapper sets no kind itself, so the plugin's answer can come only from the nested socket
    // error.
    PlatformError wrapper;
    wrapper.underlying = error.underlying;
    EXPECT_EQ(NetworkStatusPlugin::isConnectionError(&wrapper), c.reported) << c.osErrno;
  }
  // The same CURLE_RECV_ERROR is networkConnectionLost in the table above. With a proxy status it
  // moves to the cfNetwork domain: 407 becomes bad credentials and 502 a failed proxy connection.
  PlatformError refused = platformErrorFromCurl(CURLE_RECV_ERROR, 0, "", 407);
  EXPECT_EQ(refused.domain, PlatformError::Domain::cfNetwork);
  EXPECT_EQ(refused.code, CFNetworkErrorCode::httpBadProxyCredentials);
  EXPECT_EQ(platformErrorFromCurl(CURLE_RECV_ERROR, 0, "", 502).code,
            CFNetworkErrorCode::httpProxyConnectionFailure);
  // Proxy failures split the two judges: the plugin reports them, but the REST layer doesn't take
  // them for a lost connection.
  for (CURLcode proxy : {CURLE_COULDNT_RESOLVE_PROXY, CURLE_PROXY}) {
    PlatformError error = platformErrorFromCurl(proxy, 0, "");
    EXPECT_EQ(error.domain, PlatformError::Domain::cfNetwork);
    EXPECT_TRUE(NetworkStatusPlugin::isConnectionError(&error));
    EXPECT_FALSE(VaultrixREST::isNetworkConnectionError(HttpError::transport(error, "")));
  }
}

}  // namespace
}  // namespace vx
