/* The io handles that the running probes of this process feed, shared by
 * every host plugin (GStreamer, ALSA) so that probes of different kinds in
 * one process agree.
 *
 * The library removes every detector of an io handle at once and switches
 * itself off when its last detector is gone. Probes sharing a handle are the
 * stages of one stream, so a probe that stops ends its handles only when no
 * other running probe feeds them, and switches measurement back on when
 * other probes still run (possibly of another pipeline) whose detectors the
 * removal may have left without a switched-on library. */
#ifndef ADM_LIVE_HANDLES_H
#define ADM_LIVE_HANDLES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Notes that `probe` feeds `io_handle`. The probe's first handle since it
 * last left switches measurement on (EnableADM). Takes a mutex, may allocate
 * and log: called when a probe starts or its handle or switch changed, never
 * per buffer. False when the note could not be stored (out of memory);
 * measurement is then not switched on for it. */
bool adm_live_handles_join(const void *probe, int32_t io_handle);

/* Forgets every handle of `probe`, removes the detectors of those no other
 * probe feeds (DisableADMByHandle) and, if that left other probes running,
 * switches measurement on again. Does nothing for a probe that never joined. */
void adm_live_handles_leave(const void *probe);

#ifdef __cplusplus
}
#endif

#endif
