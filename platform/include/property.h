/* System parameters. */
#ifndef VEMO_PLATFORM_PROPERTY_H
#define VEMO_PLATFORM_PROPERTY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Largest parameter value including its NUL; callers pass a buffer this big. */
#define PROPERTY_VALUE_MAX 92

/* Copies the value of `key` (or `defaultValue` when unset) into `value`,
 * which holds PROPERTY_VALUE_MAX bytes; always NUL-terminated, longer values
 * are cut. A null key reads as unset, a null default as "". Returns the
 * length copied, or -1 (nothing written) for a null `value`. */
int property_get(const char *key, char *value, const char *defaultValue);

/* Host stand-in only: sets `key` to `value`, or unsets it when `value` is
 * null. Returns 0, or -1 for a null key. */
int property_set(const char *key, const char *value);

#ifdef __cplusplus
}
#endif

#endif
