/* The latency the graph declares for a stage's ports: each port's Latency
 * in both directions (combined over the stage's ports, as PipeWire combines
 * a mixer's) and its node's ProcessLatency, in ms at a quantum and rate. */
#ifndef TAP_DECLARED_H
#define TAP_DECLARED_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TapLatencyMs {
    bool known;
    double min_ms;
    double max_ms;
} TapLatencyMs;

typedef struct TapDeclared {
    TapLatencyMs input;  /* from the graph's sources to the port (capture direction) */
    TapLatencyMs output; /* from the port to the graph's sinks (playback direction) */
    bool process_known;
    double process_ms; /* the node's own */
} TapDeclared;

/* PipeWire's latency parts, `quantum` in quanta, `rate` in frames, `ns`,
 * as ms at `quantum_frames` and `rate_hz` (not 0). */
static inline double tap_latency_ms(double quantum, uint32_t rate, uint64_t ns, uint32_t quantum_frames,
                                    uint32_t rate_hz)
{
    return (quantum * quantum_frames + rate) * 1000.0 / rate_hz + (double)ns / 1e6;
}

#ifdef __cplusplus
}
#endif

#endif
