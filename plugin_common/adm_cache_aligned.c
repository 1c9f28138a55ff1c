/*
 * Pads a request to whole cache lines, then allocates and zeroes it.
 */
#include "adm_cache_aligned.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

void *adm_cache_aligned_zeroed(size_t bytes)
{
    const size_t line = VEMO_ADM_CACHE_LINE_BYTES;
    /* Keeps the rounding sum below from wrapping to a tiny block. */
    if (bytes > SIZE_MAX - line) {
        return NULL;
    }
    const size_t rounded = bytes == 0 ? line : (bytes + line - 1) / line * line;
    void *memory = aligned_alloc(line, rounded);
    if (memory != NULL) {
        memset(memory, 0, rounded);
    }
    return memory;
}
