/* The probe's two control inputs, Handle and Stage, as both plugin forms
 * declare them, and how a control's value (a float, as the host gives it)
 * becomes the integer the probe uses. */
#ifndef PROBE_CONTROLS_H
#define PROBE_CONTROLS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A float holds every integer up to 2^24 exactly, and no control value
 * beyond it means one integer. */
#define PROBE_CONTROL_LIMIT 16777216

#define PROBE_HANDLE_DEFAULT 0
#define PROBE_HANDLE_MIN (-PROBE_CONTROL_LIMIT)
#define PROBE_HANDLE_MAX PROBE_CONTROL_LIMIT
#define PROBE_STAGE_DEFAULT 1
#define PROBE_STAGE_MIN 0
#define PROBE_STAGE_MAX PROBE_CONTROL_LIMIT

/* The stage a probe logs: this and the Stage value ("probe2"). */
#define PROBE_STAGE_PREFIX "probe"
/* Room for the prefix, a sign, eight digits and the NUL. */
#define PROBE_STAGE_TEXT_BYTES 16

/* The nearest integer to `value` (halves away from zero) within [min, max];
 * `fallback` for a port not connected or a value that is not a number.
 * Exact for every value, without the maths library. */
static inline int32_t probe_control_integer(const float *port, int32_t fallback, int32_t min, int32_t max)
{
    if (port == 0) {
        return fallback;
    }
    const float value = *port;
    if (value != value) {
        return fallback;
    }
    if (value <= (float)min) {
        return min;
    }
    if (value >= (float)max) {
        return max;
    }
    /* Within 2^24 both the truncation and the remainder are exact. */
    int32_t whole = (int32_t)value;
    const float rest = value - (float)whole;
    if (rest >= 0.5f) {
        ++whole;
    } else if (rest <= -0.5f) {
        --whole;
    }
    return whole;
}

#ifdef __cplusplus
}
#endif

#endif
