/* What a probe says when ADMHoldHandle finds measurement off: the system
 * parameter that switches it on and, on a development host, the file that
 * parameter is read from. Said once, when the probe starts; never on the
 * audio thread. */
#ifndef ADM_MEASUREMENT_OFF_H
#define ADM_MEASUREMENT_OFF_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the message, without a newline, into `text` (cut to `size` bytes,
 * NUL included) and returns `text`. Reads ADM_PROPERTY_FILE from the
 * environment. */
const char *adm_measurement_off_text(char *text, size_t size);

#ifdef __cplusplus
}
#endif

#endif
