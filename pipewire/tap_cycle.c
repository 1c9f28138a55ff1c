/*
 * Hands each graph cycle's audio to ADMDetectAnyLength, stage by stage, in memory that
 * tap_cycle_create set aside beforehand. tap_cycle_feed notes the clock first, then walks the
 * stages and the flat list of channel pointers together, passing mono buffers straight through,
 * interleaving the others and putting silence where a stage cannot be fed its own audio. The
 * counters have one writer, the feeding thread; tap_cycle_counts reads them from elsewhere,
 * ordered by the cycles counter.
 */
#include "tap_cycle.h"

#include <stdalign.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>

#include "adm_cache_aligned.h"
#include "vemoadm/vemo_adm.h"

typedef struct TapCycleStage {
    char *name;
    uint32_t channels;
    float *interleaved; /* limit_frames frames, for more than one channel */
} TapCycleStage;

struct TapCycle {
    int32_t io_handle;
    uint32_t limit_frames;
    size_t stage_count;
    TapCycleStage *stages;
    const float *silence; /* limit_frames frames of the widest stage */

    /* Written by the real-time thread alone, off the main thread's lines. */
    alignas(VEMO_ADM_CACHE_LINE_BYTES) atomic_uint_fast64_t cycles;
    atomic_uint_fast32_t frames;
    atomic_uint_fast32_t rate_hz;
    atomic_uint_fast64_t xruns;
    atomic_uint_fast64_t oversized_cycles;
    /* Plain fields, unlike the counters: only note_clock touches them, on the feeding thread. */
    uint32_t clock_id;
    uint64_t next_position;
    char end_of_line[VEMO_ADM_CACHE_LINE_BYTES];
};

TapCycle *tap_cycle_create(int32_t io_handle, const char *const *names, const uint32_t *channels, size_t stage_count,
                           uint32_t limit_frames)
{
    /* Zeroed memory matters: stage_count 0 lets tap_cycle_destroy take a half-built object, and
       cycles 0 marks the first cycle for note_clock. */
    TapCycle *cycle = adm_cache_aligned_zeroed(sizeof *cycle);
    if (cycle == NULL) {
        return NULL;
    }
    cycle->io_handle = io_handle;
    cycle->limit_frames = limit_frames;
    cycle->stages = calloc(stage_count, sizeof *cycle->stages);
    bool failed = cycle->stages == NULL;
    uint32_t widest = 1;
    for (size_t i = 0; i < stage_count && !failed; ++i) {
        TapCycleStage *stage = &cycle->stages[i];
        /* Counted before its allocations, so that tap_cycle_destroy also frees a stage that fails
           halfway; calloc left its unset pointers NULL. */
        ++cycle->stage_count;
        stage->channels = channels[i];
        stage->name = strdup(names[i]);
        if (channels[i] > 1) {
            stage->interleaved = adm_cache_aligned_zeroed((size_t)limit_frames * channels[i] * sizeof(float));
        }
        widest = channels[i] > widest ? channels[i] : widest;
        failed = stage->name == NULL || (channels[i] > 1 && stage->interleaved == NULL);
    }
    cycle->silence = failed ? NULL : adm_cache_aligned_zeroed((size_t)limit_frames * widest * sizeof(float));
    if (failed || cycle->silence == NULL) {
        tap_cycle_destroy(cycle);
        return NULL;
    }
    return cycle;
}

void tap_cycle_destroy(TapCycle *cycle)
{
    if (cycle == NULL) {
        return;
    }
    for (size_t i = 0; i < cycle->stage_count; ++i) {
        free(cycle->stages[i].name);
        free(cycle->stages[i].interleaved);
    }
    free(cycle->stages);
    free((void *)cycle->silence);
    free(cycle);
}

static void feed(const TapCycle *cycle, const TapCycleStage *stage, const ADMAudioConfig *config, const float *data,
                 uint32_t frames)
{
    /* Widened before multiplying, so the byte count is not cut to 32 bits: 1024 stereo frames make
       1024 * 2 * 4 = 8192 bytes. */
    ADMDetectAnyLength(cycle->io_handle, stage->name, config, data, (uint64_t)frames * stage->channels * sizeof(float));
}

/* Silence has no peak to date, so a cycle longer than the memory set aside
 * is fed in parts. */
static void feed_silence(const TapCycle *cycle, const TapCycleStage *stage, const ADMAudioConfig *config,
                         uint32_t frames)
{
    /* Needs a limit_frames above zero to advance. With a limit of 8192, 20000 frames go out as
       8192, 8192 and 3616. */
    while (frames > 0) {
        const uint32_t part = frames < cycle->limit_frames ? frames : cycle->limit_frames;
        feed(cycle, stage, config, cycle->silence, part);
        frames -= part;
    }
}

static void feed_interleaved(const TapCycle *cycle, const TapCycleStage *stage, const ADMAudioConfig *config,
                             const float *const *buffers, uint32_t frames)
{
    const uint32_t channels = stage->channels;
    float *out = stage->interleaved;
    for (uint32_t c = 0; c < channels; ++c) {
        const float *in = buffers[c];
        for (uint32_t f = 0; f < frames; ++f) {
            /* Frame 3 of channel 1 in a stereo stage lands at 3 * 2 + 1 = 7. The caller keeps
               frames within limit_frames, the size of this memory. */
            out[(size_t)f * channels + c] = in == NULL ? 0.0f : in[f];
        }
    }
    feed(cycle, stage, config, out, frames);
}

static void note_clock(TapCycle *cycle, const TapClock *clock)
{
    const bool first = atomic_load_explicit(&cycle->cycles, memory_order_relaxed) == 0;
    /* After position 4096 with 1024 frames, 5120 is expected; any other position counts one xrun,
       whatever the gap's size. The first cycle and a changed clock id have nothing to compare
       with. */
    if (!first && clock->id == cycle->clock_id && clock->position != cycle->next_position) {
        /* A separate load and store suffice because no other thread writes the counter. */
        atomic_store_explicit(&cycle->xruns, atomic_load_explicit(&cycle->xruns, memory_order_relaxed) + 1,
                              memory_order_relaxed);
    }
    cycle->clock_id = clock->id;
    cycle->next_position = clock->position + clock->frames;
    atomic_store_explicit(&cycle->frames, clock->frames, memory_order_relaxed);
    atomic_store_explicit(&cycle->rate_hz, clock->rate_hz, memory_order_relaxed);
    /* Stored last, with release order: a reader that acquires this count also sees the frames,
       rate and xruns of that cycle or a later one. */
    atomic_store_explicit(&cycle->cycles, atomic_load_explicit(&cycle->cycles, memory_order_relaxed) + 1,
                          memory_order_release);
}

void tap_cycle_feed(TapCycle *cycle, const TapClock *clock, const float *const *buffers)
{
    /* Comes before the early return, so cycles and xruns are counted while measurement is off too. */
    note_clock(cycle, clock);
    if (clock->frames == 0 || clock->rate_hz == 0 || !ADMIsEnabled()) {
        return;
    }
    const bool oversized = clock->frames > cycle->limit_frames;
    bool oversized_fed = false;
    for (size_t i = 0; i < cycle->stage_count; ++i) {
        const TapCycleStage *stage = &cycle->stages[i];
        const ADMAudioConfig config = {.channels = stage->channels, .sampleRate = clock->rate_hz, .format = ADM_FORMAT_F32};
        /* Needs no copy, so a mono stage gets its real audio even in an oversized cycle. */
        if (stage->channels == 1 && buffers[0] != NULL) {
            feed(cycle, stage, &config, buffers[0], clock->frames);
        } else if (stage->channels == 1 || oversized) {
            oversized_fed = oversized_fed || stage->channels > 1;
            /* Silence keeps the stage's stream running, so a peak already captured still gets the
               audio that must follow it before its report. */
            feed_silence(cycle, stage, &config, clock->frames);
        } else {
            feed_interleaved(cycle, stage, &config, buffers, clock->frames);
        }
        /* Moves on whichever branch ran: after a mono stage, a stereo one reads pointers 1 and 2
           of the list. */
        buffers += stage->channels;
    }
    /* Counts the cycle once, however many stages were fed silence. */
    if (oversized_fed) {
        atomic_store_explicit(&cycle->oversized_cycles,
                              atomic_load_explicit(&cycle->oversized_cycles, memory_order_relaxed) + 1,
                              memory_order_relaxed);
    }
}

TapCycleCounts tap_cycle_counts(const TapCycle *cycle)
{
    TapCycle *counted = (TapCycle *)cycle; /* atomic loads take non-const pointers in C11 */
    /* Loaded before the others, to pair with the release in note_clock. oversized_cycles is
       written after that release, so it may lag behind this count. */
    const uint64_t cycles = atomic_load_explicit(&counted->cycles, memory_order_acquire);
    return (TapCycleCounts){
        .cycles = cycles,
        .frames = (uint32_t)atomic_load_explicit(&counted->frames, memory_order_relaxed),
        .rate_hz = (uint32_t)atomic_load_explicit(&counted->rate_hz, memory_order_relaxed),
        .xruns = atomic_load_explicit(&counted->xruns, memory_order_relaxed),
        .oversized_cycles = atomic_load_explicit(&counted->oversized_cycles, memory_order_relaxed),
    };
}
