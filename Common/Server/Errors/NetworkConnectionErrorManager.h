#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Common/Utilities/LimitedTaskQueue.h"
#include "stelvo_domains.pb.h"

namespace vx {

// The current network-connection error kind of one domain. A fixed priority
// decides which kind stays when sources report at once; each change is
// published through `onPush` (the NETWORK_CONNECTION_ERROR setting), one
// publication at a time, so the stored value always ends on the latest kind.
class NetworkConnectionErrorManager {
 public:
  using Kind = Setting::NetworkConnectionErrorType;
  using OnPush = std::function<boost::asio::awaitable<void>(Kind)>;

  NetworkConnectionErrorManager(Domain domain, OnPush onPush);

  boost::asio::awaitable<void> setError(Kind kind);
  // The WebSocket channel has connected: back to NoError whatever the kind.
  boost::asio::awaitable<void> forceClear();

  Kind currentError() const;
  const Domain& domain() const { return domain_; }

  // Lower wins; an unknown kind counts as 999.
  static int priority(int kind);
  // "noError", "sessionError", "wserror", "networkError", "unknown", "UNRECOGNIZED(n)".
  static std::string kindName(int kind);

 private:
  // Returns whether the kind was recorded (and is to be published).
  bool record(Kind kind);
  boost::asio::awaitable<void> pushSetting();

  const Domain domain_;
  const OnPush onPush_;
  mutable std::mutex mutex_;
  Kind currentError_ = Setting::NoError;
  std::optional<Kind> lastPublished_;
  LimitedTaskQueue publications_{1};
};

}  // namespace vx
