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

std::string PlatformError::dump() const {
  std::string text = domainName(domain) + " code " + std::to_string(code) + ": " + description;
  if (underlying) text += " <- " + underlying->dump();
  return text;
}

}  // namespace vx
