/*
 * Drops the pending 2FA token kept under the domain's id, without suspending.
 */
#include "Backend/Service/Pending2FAStore.h"
#include "Backend/Service/Service.h"

namespace vx {

boost::asio::awaitable<void> Service::clearPending2FAChallenge(Domain domain) {
  Pending2FAStore::shared().removeToken(domain.id());
  co_return;
}

}  // namespace vx
