#include "Backend/Extension/ConnectToProvider.h"

#include <exception>
#include <string>
#include <utility>

#include "Backend/Extension/ProviderLinkError.h"
#include "Backend/Service/ServerEventLoopGroup.h"
#include "Backend/Service/Service.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

// The only version of the extension's protocol that this backend speaks.
constexpr std::int32_t providerProtocolVersion = 1;

boost::asio::awaitable<std::string> providerSocketPath(Domain domain) {
  auto read = Service::getSettingValues(std::move(domain), false);
  const auto settings = co_await std::move(read);
  const auto socket = settings.find(Setting::SOCKET);
  if (socket == settings.end()) {
    throw ProviderLinkError("Provider unix domain socket not found");
  }
  co_return socket->second;
}

}  // namespace

boost::asio::awaitable<std::shared_ptr<RpcProviderClient>> connectToProvider(Domain domain) {
  auto lookup = providerSocketPath(std::move(domain));
  const std::string socketPath = co_await std::move(lookup);
  const auto eventLoop = ServerEventLoopGroup::executor();
  if (!eventLoop) {
    throw ProviderLinkError("gRPC event loop group not started");
  }
  auto client =
      std::make_shared<RpcProviderClient>(RpcProviderClient::channelTo(socketPath), *eventLoop);
  ProviderVersionParams request;
  request.set_version(providerProtocolVersion);
  ProviderVersionResult reply;
  try {
    auto handshake = client->version(std::move(request));
    reply = co_await std::move(handshake);
  } catch (const std::exception& error) {
    logError("Failed to connect to " + socketPath + ": " + errorDescription(error));
    throw;
  }
  if (reply.version() != providerProtocolVersion) {
    logWarning("Wrong version when connecting to " + socketPath);
    throw ProviderLinkError("Wrong version");
  }
  logDebug("Connected to " + socketPath);
  co_return client;
}

}  // namespace vx
