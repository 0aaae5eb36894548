#ifndef KESTRIN_PROCESS_DIRTY_STATE_H
#define KESTRIN_PROCESS_DIRTY_STATE_H

#include <stdbool.h>
#include <sys/types.h>

/* Linux has no process-lifetime management that knows of dirty processes: the state is
   recorded for the calling process and the call succeeds. Another process cannot be
   marked (EPERM). */
int proc_set_dirty(pid_t pid, bool dirty);
/* Whether the calling process was marked dirty. */
bool proc_is_dirty(void);

#endif
