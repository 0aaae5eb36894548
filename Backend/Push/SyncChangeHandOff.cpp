/*
 * Holds the process-wide hand-off, which starts out as Service::addSyncChangeEvent until something
 * is assigned over it.
 */
#include "Backend/Push/SyncChangeHandOff.h"

#include "Backend/Service/Service.h"

namespace vx {

SyncChangeHandOff& syncChangeHandOff() {
  static auto* handOff = new SyncChangeHandOff(Service::addSyncChangeEvent);
  return *handOff;
}

}  // namespace vx
