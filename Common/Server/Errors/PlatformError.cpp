#include "Common/Server/Errors/PlatformError.h"

#include <cstring>

namespace vx {

PlatformError PlatformError::urlLoading(int code, std::string description,
                                        std::shared_ptr<const PlatformError> underlying) {
  return {Domain::urlLoading, code, std::move(description), std::move(underlying)};
}

PlatformError PlatformError::posix(int errnoValue) {
  return {Domain::posix, errnoValue, std::strerror(errnoValue), nullptr};
}

PlatformError PlatformError::cfNetwork(int code, std::string description) {
  return {Domain::cfNetwork, code, std::move(description), nullptr};
}

std::string domainName(PlatformError::Domain domain) {
  switch (domain) {
    case PlatformError::Domain::urlLoading:
      return "NSURLErrorDomain";
    case PlatformError::Domain::posix:
      return "NSPOSIXErrorDomain";
    case PlatformError::Domain::cfNetwork:
      return "kCFErrorDomainCFNetwork";
    case PlatformError::Domain::other:
      break;
  }
  return "other";
}

std::string urlErrorDescription(int urlCode) {
  switch (urlCode) {
    case UrlErrorCode::cancelled:
      return "The request was cancelled";
    case UrlErrorCode::badURL:
      return "The server address is not a valid URL";
    case UrlErrorCode::timedOut:
      return "The request timed out";
    case UrlErrorCode::unsupportedURL:
      return "The server address uses an unsupported scheme";
    case UrlErrorCode::cannotFindHost:
      return "A server with the specified hostname could not be found";
    case UrlErrorCode::cannotConnectToHost:
      return "Could not connect to the server";
    case UrlErrorCode::networkConnectionLost:
      return "The network connection was lost";
    case UrlErrorCode::httpTooManyRedirects:
      return "There were too many redirects";
    case UrlErrorCode::badServerResponse:
      return "The server sent a reply that could not be read";
    case UrlErrorCode::requestBodyStreamExhausted:
      return "The request body could not be read";
    case UrlErrorCode::secureConnectionFailed:
      return "A TLS error occurred and a secure connection to the server cannot be made";
    case UrlErrorCode::serverCertificateUntrusted:
      return "The certificate of this server is not trusted";
    case UrlErrorCode::cannotWriteToFile:
      return "The downloaded data could not be written to its file";
    default:
      return "The request failed";
  }
}

std::string PlatformError::dump() const {
  std::string text = domainName(domain) + " code " + std::to_string(code) + ": " + description;
  if (underlying) text += " <- " + underlying->dump();
  return text;
}

}  // namespace vx
