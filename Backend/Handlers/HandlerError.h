#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A handler's own plain message error ("Domain not set", "Domain not
// specified"): its text is both the log text and the status message.
class HandlerError : public std::runtime_error {
 public:
  explicit HandlerError(const std::string& message) : std::runtime_error(message) {}
};

// The check of every request that names a domain: one that names none is
// answered "Domain not set".
template <class Request>
void requireDomainSet(const Request& request) {
  if (!request.has_domain()) throw HandlerError("Domain not set");
}

}  // namespace vx
