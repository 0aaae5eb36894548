#include "Common/Server/Errors/NetworkErrorManagerRegistry.h"

namespace vx {

NetworkErrorManagerRegistry& NetworkErrorManagerRegistry::shared() {
  static NetworkErrorManagerRegistry* registry = new NetworkErrorManagerRegistry();
  return *registry;
}

std::shared_ptr<NetworkConnectionErrorManager> NetworkErrorManagerRegistry::manager(
    const Domain& domain, NetworkConnectionErrorManager::OnPush onPush) {
  std::lock_guard lock(mutex_);
  auto& slot = managers_[domain.id()];
  if (!slot) slot = std::make_shared<NetworkConnectionErrorManager>(domain, std::move(onPush));
  return slot;
}

void NetworkErrorManagerRegistry::removeManager(const Domain& domain) {
  std::lock_guard lock(mutex_);
  managers_.erase(domain.id());
}

}  // namespace vx
