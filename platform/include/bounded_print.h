/* Bounded formatted print. */
#ifndef VEMO_PLATFORM_BOUNDED_PRINT_H
#define VEMO_PLATFORM_BOUNDED_PRINT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Prints into `dest` (capacity `destMax` bytes including the NUL) at most
 * `count` characters. Returns the length printed when the whole text fits
 * both limits; otherwise -1, with `dest` left empty where it can be. */
int snprintf_s(char *dest, size_t destMax, size_t count, const char *fmt, ...) __attribute__((format(printf, 4, 5)));

#ifdef __cplusplus
}
#endif

#endif
