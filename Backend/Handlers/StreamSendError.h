#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A message of a server stream that did not reach its client: the client
// cancelled or went away, the transport failed, or the call had already ended.
// Nothing more can be sent on that call.
class StreamSendError : public std::runtime_error {
 public:
  explicit StreamSendError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vx
