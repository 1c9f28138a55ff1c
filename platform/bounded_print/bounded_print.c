#include "bounded_print.h"

#include <stdarg.h>
#include <stdio.h>

#include "export.h"

PLATFORM_EXPORT int snprintf_s(char *dest, size_t destMax, size_t count, const char *fmt, ...)
{
    if (dest == NULL || destMax == 0) {
        return -1;
    }
    dest[0] = '\0';
    if (fmt == NULL) {
        return -1;
    }
    /* The text must fit in `count` characters and leave room for the NUL. */
    const size_t limit = count < destMax - 1 ? count + 1 : destMax;
    va_list args;
    va_start(args, fmt);
    const int printed = vsnprintf(dest, limit, fmt, args);
    va_end(args);
    if (printed < 0 || (size_t)printed >= limit) {
        dest[0] = '\0';
        return -1;
    }
    return printed;
}
