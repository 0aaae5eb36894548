#pragma once

#include <boost/system/error_code.hpp>

#include "Common/Server/Errors/PlatformError.h"

namespace vx {

// A failed step of a WebSocket connection as the URL-loading error that the
// channel client logs and records, with the socket's error beneath it.
struct WebSocketFailure {
  enum class Step { resolve, connect, tlsHandshake, upgrade, read, write, unsupportedURL };

  // `verifyResult` is the certificate check's result after a failed TLS handshake.
  static PlatformError make(Step step, const boost::system::error_code& error,
                            long verifyResult = 0);
};

}  // namespace vx
