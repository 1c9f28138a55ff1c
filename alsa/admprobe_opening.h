/* The admprobe PCMs being opened on the calling thread, innermost first.
 * Opening a probe opens its slave, which may be another probe or lead back
 * to this one: without a record of the opens under way, a slave loop would
 * recurse until the stack runs out, and each probe of a long chain
 * multiplies the time alsa-lib takes to set the chain up, about 1.6 times
 * (bench/alsa).
 *
 * Kept in POSIX thread-specific data, each record on the stack of the open
 * it belongs to: no lock, no allocation, nothing for a forked child to
 * inherit half-done. */
#ifndef ADMPROBE_OPENING_H
#define ADMPROBE_OPENING_H

/* The longest chain of probes one behind another that opens. */
#define ADMPROBE_CHAIN_MAX_PROBES 16

typedef struct AdmProbeOpening {
    const char *name; /* the PCM's; null for one defined inline, which no loop can name */
    const struct AdmProbeOpening *outer;
} AdmProbeOpening;

/* Records the open of the PCM `name` on this thread, in `opening`, which
 * must stay in place until admprobe_opening_leave. 0; -ELOOP, recording
 * nothing, when `name` is being opened on this thread already (its slave
 * leads back to it); -EINVAL when ADMPROBE_CHAIN_MAX_PROBES probes are
 * being opened on it already. */
int admprobe_opening_enter(AdmProbeOpening *opening, const char *name);

/* Ends the record `opening`, which admprobe_opening_enter took. */
void admprobe_opening_leave(const AdmProbeOpening *opening);

#endif
