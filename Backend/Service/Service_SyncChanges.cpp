#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/SyncChangeEventDetails.h"

namespace vx {

boost::asio::awaitable<void> Service::addSyncChangeEvent(Domain domain,
                                                         std::optional<EventDetails> event) {
  if (event) {
    SyncChangeEventDetails::shared().addEvent(domain.id(), *event);
  }
  // Also without an event: the domain's stream sends one message per wake-up.
  syncChangeWaiters().notifyAll(domain.id());
  co_return;
}

}  // namespace vx
