/*
 * Exports the library's version constants and a call that marks the calling process dirty.
 */
#include "Kestrin.h"

#include <unistd.h>

#include "ProcessDirtyState.h"

KESTRIN_EXPORT const unsigned char KestrinVersionString[] =
    "@(#)PROGRAM:Kestrin  PROJECT:Ombrel-1\n";
KESTRIN_EXPORT const double KestrinVersionNumber = 1.0;

int setdirty(void) {
  return proc_set_dirty(getpid(), true);
}
