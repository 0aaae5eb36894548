#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <mutex>
#include <optional>

#include "Common/Server/Errors/PlatformError.h"
#include "Common/Server/Http/HttpPlugin.h"
#include "stelvo_domains.pb.h"

namespace vx {

// Turns the outcome of every request into a network-error report: a reply is
// NoError, a transport failure of a connection kind is NetworkError; anything
// else (a rejected status among them) reports nothing.
class NetworkStatusPlugin : public HttpPlugin {
 public:
  using Callback = std::function<boost::asio::awaitable<void>(Setting::NetworkConnectionErrorType)>;

  void setNetworkErrorCallback(Callback callback);
  void didReceive(const HttpResult& result) override;

  // The connection-error test: URL-loading codes of lost connectivity, POSIX
  // socket errors, proxy failures, or such an error beneath another one.
  static bool isConnectionError(const PlatformError* error);

 private:
  void startReport(Setting::NetworkConnectionErrorType kind);

  std::mutex mutex_;
  Callback networkErrorCallback_;
};

}  // namespace vx
