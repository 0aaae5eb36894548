#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Common/Server/Errors/NetworkConnectionErrorManager.h"

namespace vx {

// The process-wide map from a domain's id to its network-error manager.
class NetworkErrorManagerRegistry {
 public:
  static NetworkErrorManagerRegistry& shared();

  // The domain's manager, made (at NoError, with this onPush) when it has none;
  // an existing manager keeps its own domain and onPush.
  std::shared_ptr<NetworkConnectionErrorManager> manager(
      const Domain& domain, NetworkConnectionErrorManager::OnPush onPush);
  void removeManager(const Domain& domain);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<NetworkConnectionErrorManager>> managers_;
};

}  // namespace vx
