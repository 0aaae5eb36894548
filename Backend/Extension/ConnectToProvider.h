#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "Backend/Extension/RpcProviderClient.h"
#include "stelvo_domains.pb.h"

namespace vx {

// Opens a new link to the domain's File Provider extension: reads the
// domain's settings again, makes a channel to its SOCKET path on the server's
// event loop and makes the Version handshake. The result is a client whose
// extension answered version 1; the caller makes its own calls on it. Fails
// with ProviderLinkError ("Provider unix domain socket not found", "gRPC event
// loop group not started", "Wrong version"), with the failed handshake's
// ProviderCallError, or with the settings read's own error.
boost::asio::awaitable<std::shared_ptr<RpcProviderClient>> connectToProvider(Domain domain);

}  // namespace vx
