/* The line the tap writes on standard output for each stage, whenever what
 * it says changes, and which admtool analyze reads beside the detection
 * lines (any prefix may stand before it):
 *
 *   vemoadm-pw-tap: declared handle=7:out rate_hz=48000 quantum_frames=1024 xruns=0
 *   input_min_ms=0.000 input_max_ms=0.000 output_min_ms=0.000 output_max_ms=0.000
 *   process_ms=none target=effect_output:output_FL
 *
 * (one line). Latencies are in ms at the quantum and rate the tap last ran
 * at, "none" where the graph declares nothing; xruns counts the cycles after
 * a gap in the driver's clock. The target is the rest of the line. */
#ifndef TAP_RECORD_H
#define TAP_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "tap_declared.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TAP_RECORD_MARKER "vemoadm-pw-tap: declared "

typedef struct TapRecord {
    int32_t io_handle;
    const char *stage;
    uint32_t rate_hz;
    uint32_t quantum_frames;
    uint64_t xruns;
    TapDeclared declared;
    const char *target;
} TapRecord;

/* The line, without its line end, into `out` (as snprintf: the length it
 * needs). */
int tap_record_format(const TapRecord *record, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
