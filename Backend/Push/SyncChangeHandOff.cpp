#include "Backend/Push/SyncChangeHandOff.h"

#include "Backend/Service/ServiceWaiters.h"

namespace vx {
namespace {

boost::asio::awaitable<void> wakeSyncChangeSubscribers(Domain domain, std::optional<EventDetails>) {
  syncChangeWaiters().notifyAll(domain.id());
  co_return;
}

}  // namespace

SyncChangeHandOff& syncChangeHandOff() {
  static auto* handOff = new SyncChangeHandOff(wakeSyncChangeSubscribers);
  return *handOff;
}

}  // namespace vx
