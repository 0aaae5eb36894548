#ifndef KESTRIN_KESTRIN_H
#define KESTRIN_KESTRIN_H

#ifdef __cplusplus
extern "C" {
#endif

#define KESTRIN_EXPORT __attribute__((visibility("default")))

/* Marks the calling process as dirty for the system's process-lifetime management, so it
   is not terminated as clean or idle. Returns 0 on success, an error number otherwise.
   Any thread, any number of times. */
KESTRIN_EXPORT int setdirty(void);

/* "@(#)PROGRAM:Kestrin  PROJECT:Ombrel-1" and one line feed, zero-terminated. */
KESTRIN_EXPORT extern const unsigned char KestrinVersionString[];
KESTRIN_EXPORT extern const double KestrinVersionNumber;

#ifdef __cplusplus
}
#endif

#endif
