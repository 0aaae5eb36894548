/*
 * Keeps one atomic flag for the whole process, so threads can set and read it concurrently.
 */
#include "ProcessDirtyState.h"

#include <errno.h>
#include <stdatomic.h>
#include <unistd.h>

static atomic_bool processDirty;

int proc_set_dirty(pid_t pid, bool dirty) {
  if (pid != getpid()) return EPERM;
  atomic_store(&processDirty, dirty);
  return 0;
}

bool proc_is_dirty(void) {
  return atomic_load(&processDirty);
}
