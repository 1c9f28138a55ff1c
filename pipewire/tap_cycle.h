/* What the tap does on the graph's real-time thread every cycle: each
 * stage's audio to ADMDetectAnyLength as 32-bit float (format 5) at the
 * cycle's rate, a multi-channel stage interleaved first, a channel without
 * a buffer this cycle as silence; and the cycle's quantum, rate and xruns
 * noted for the main thread.
 *
 * Real-time contract of tap_cycle_feed: no allocation, no lock, no log, no
 * I/O, beyond ADMDetectAnyLength's own contract; the memory it writes is
 * set aside by tap_cycle_init, the quantum limit's worth, and written by
 * this thread alone. */
#ifndef TAP_CYCLE_H
#define TAP_CYCLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TapCycle TapCycle;

/* One cycle as the graph's clock gives it. */
typedef struct TapClock {
    uint32_t id;       /* the driver's clock: a new one starts a new time line */
    uint64_t position; /* in frames */
    uint32_t frames;   /* this cycle's length, the quantum */
    uint32_t rate_hz;
} TapClock;

/* What the main thread reads of the cycles so far. */
typedef struct TapCycleCounts {
    uint64_t cycles;
    uint32_t frames;  /* of the last cycle; 0 before the first */
    uint32_t rate_hz; /* of the last cycle; 0 before the first */
    uint64_t xruns;   /* cycles after a gap in the clock's position */
    uint64_t oversized_cycles; /* longer than the limit: multi-channel stages fed silence */
} TapCycleCounts;

/* `channels[i]` ports for stage `names[i]` of `io_handle` (the names are
 * copied); cycles of up to `limit_frames` frames are interleaved. NULL when
 * out of memory. */
TapCycle *tap_cycle_create(int32_t io_handle, const char *const *names, const uint32_t *channels, size_t stage_count,
                           uint32_t limit_frames);
void tap_cycle_destroy(TapCycle *cycle);

/* Hands over one cycle: `buffers` holds a pointer per channel of every
 * stage in order, each NULL or `clock->frames` floats. */
void tap_cycle_feed(TapCycle *cycle, const TapClock *clock, const float *const *buffers);

/* Any thread. */
TapCycleCounts tap_cycle_counts(const TapCycle *cycle);

#ifdef __cplusplus
}
#endif

#endif
