/* The project's test signal (testsignal/, C++) for admtestsrc (C): the same
 * bursts and intervals admtool signal writes, rendered buffer after buffer
 * in a host format. */
#ifndef ADM_SIGNAL_BRIDGE_H
#define ADM_SIGNAL_BRIDGE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum AdmSignalShape {
    ADM_SIGNAL_CLICK, /* one full-level sample and a fast decay: one peak clearly highest */
    ADM_SIGNAL_TONE,  /* a windowed sine: its middle cycles are almost equally high */
    ADM_SIGNAL_CHIRP  /* a windowed sweep: likewise */
} AdmSignalShape;

typedef struct AdmSignalOptions {
    AdmSignalShape shape;
    double level_dbfs;
    double period_ms;
    uint64_t bursts;      /* 0: without end */
    int64_t pattern_seed; /* -1: a fixed period */
    double spread_ms;     /* half-width of the pattern's intervals */
} AdmSignalOptions;

/* The test signal's own defaults (admtool signal's too), without end and
 * with a fixed period. */
AdmSignalOptions adm_signal_default_options(void);

/* The values an option takes, the same as admtool's. */
typedef struct AdmSignalRange {
    double lowest;
    double highest;
} AdmSignalRange;

AdmSignalRange adm_signal_period_range_ms(void);
AdmSignalRange adm_signal_spread_range_ms(void);
AdmSignalRange adm_signal_level_range_dbfs(void);

/* Intervals shorter than this run into the report window of the burst before. */
double adm_signal_shortest_allowed_interval_ms(void);
/* The shortest interval the options give. */
double adm_signal_shortest_interval_ms(const AdmSignalOptions *options);

typedef struct AdmSignal AdmSignal;

/* The stream from its start; NULL when out of memory. */
AdmSignal *adm_signal_new(const AdmSignalOptions *options);
void adm_signal_free(AdmSignal *signal);

/* Sets how frames are rendered: rate, channels (each the same sample) and a
 * library format code, for up to `max_frames` a call. Allocates; a new rate
 * goes on from the same point in time. False for a format without an
 * encoder, or when out of memory. */
bool adm_signal_set_output(AdmSignal *signal, uint32_t rate_hz, uint32_t channels, int32_t format_code,
                           size_t max_frames);

/* The sample of one burst farthest from zero at `rate_hz`, full scale 1,
 * for the options' shape at 0 dBFS: a burst scales with its level. */
double adm_signal_burst_peak_at_full_level(const AdmSignalOptions *options, uint32_t rate_hz);

/* The 16-bit sample the library's conversion makes of `value` (full scale
 * 1) written in the library format `format_code`; 0 for a code without an
 * encoder. */
int adm_signal_library_s16(double value, int32_t format_code);

/* Renders the next frames, at most `frames` and max_frames, into `out`;
 * returns how many, 0 once the stream has ended. Allocates nothing. */
size_t adm_signal_render(AdmSignal *signal, uint8_t *out, size_t frames);

#ifdef __cplusplus
}
#endif

#endif
