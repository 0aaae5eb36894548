/*
 * Turns a failed connection step into a URL-loading error. urlCode() chooses the code from the
 * step, the error and the certificate result; make() adds the readable text and, where there is
 * one, the socket error beneath.
 */
#include "Common/Server/WebSocket/WebSocketFailure.h"

#include <openssl/x509.h>

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <memory>

namespace vx {
namespace {

int urlCode(WebSocketFailure::Step step, const boost::system::error_code& error,
            long verifyResult) {
  using Step = WebSocketFailure::Step;
  // Cancellation and timeout are tested before the step, so a TCP connect that runs out of time is
  // timedOut and not cannotConnectToHost.
  if (error == boost::asio::error::operation_aborted) return UrlErrorCode::cancelled;
  if (error == boost::beast::error::timeout) return UrlErrorCode::timedOut;
  switch (step) {
    case Step::unsupportedURL:
      return UrlErrorCode::unsupportedURL;
    case Step::resolve:
      return UrlErrorCode::cannotFindHost;
    case Step::connect:
      return UrlErrorCode::cannotConnectToHost;
    case Step::tlsHandshake:
      return verifyResult != X509_V_OK ? UrlErrorCode::serverCertificateUntrusted
                                       : UrlErrorCode::secureConnectionFailed;
    case Step::upgrade:
      // A system error or an end of stream means the connection broke during the upgrade; other
      // errors are put down to the server's answer. Asio keeps eof outside the system category,
      // hence its own test.
      if (error.category() == boost::system::system_category() ||
          error == boost::asio::error::eof) {
        return UrlErrorCode::networkConnectionLost;
      }
      return UrlErrorCode::badServerResponse;
    case Step::read:
    case Step::write:
      break;
  }
  return UrlErrorCode::networkConnectionLost;
}

}  // namespace

PlatformError WebSocketFailure::make(Step step, const boost::system::error_code& error,
                                     long verifyResult) {
  const int code = urlCode(step, error, verifyResult);
  std::string detail = error ? error.message() : std::string();
  // The certificate check's text says more than the general TLS error, so it replaces it.
  if (step == Step::tlsHandshake && verifyResult != X509_V_OK) {
    detail = X509_verify_cert_error_string(verifyResult);
  }
  std::shared_ptr<const PlatformError> socketError;
  // Only in the system category is the value an errno; a Beast or TLS value would be misread as
  // one.
  if (error && error.category() == boost::system::system_category()) {
    socketError = std::make_shared<PlatformError>(PlatformError::posix(error.value()));
  }
  std::string description = urlErrorDescription(code);
  if (!detail.empty()) description += " (" + detail + ")";
  return PlatformError::urlLoading(code, std::move(description), std::move(socketError));
}

}  // namespace vx
