/*
 * Formats one stage's declared latencies and run counters as a single line of key=value fields,
 * turning each latency into text first so that an undeclared one can appear as a word.
 */
#include "tap_record.h"

#include <stdbool.h>
#include <stdio.h>

/* "12.500", or "none". */
static const char *ms_text(bool known, double ms, char *out, size_t size)
{
    /* The buffer stays unwritten here, so callers must use the returned pointer, not the buffer. */
    if (!known) {
        return "none";
    }
    snprintf(out, size, "%.3f", ms);
    return out;
}

int tap_record_format(const TapRecord *record, char *out, size_t size)
{
    const TapDeclared *d = &record->declared;
    /* One buffer for each value: all five texts must exist together when the outer snprintf reads
       them. */
    char input_min[32], input_max[32], output_min[32], output_max[32], process[32];
    return snprintf(out, size,
                    TAP_RECORD_MARKER "handle=%d:%s rate_hz=%u quantum_frames=%u xruns=%llu input_min_ms=%s "
                                      "input_max_ms=%s output_min_ms=%s output_max_ms=%s process_ms=%s target=%s",
                    (int)record->io_handle, record->stage, (unsigned)record->rate_hz, (unsigned)record->quantum_frames,
                    (unsigned long long)record->xruns,
                    ms_text(d->input.known, d->input.min_ms, input_min, sizeof input_min),
                    ms_text(d->input.known, d->input.max_ms, input_max, sizeof input_max),
                    ms_text(d->output.known, d->output.min_ms, output_min, sizeof output_min),
                    ms_text(d->output.known, d->output.max_ms, output_max, sizeof output_max),
                    ms_text(d->process_known, d->process_ms, process, sizeof process), record->target);
}
