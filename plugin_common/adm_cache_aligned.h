/* Memory on cache lines of its own: what a probe's audio thread writes is
 * kept off the lines other threads write. */
#ifndef ADM_CACHE_ALIGNED_H
#define ADM_CACHE_ALIGNED_H

#include <stddef.h>

#include "cache_line.h"

#ifdef __cplusplus
extern "C" {
#endif

/* `bytes` (at least one line) rounded up to whole lines of
 * VEMO_ADM_CACHE_LINE_BYTES, zeroed, starting on a line; NULL when out of
 * memory. free() releases it. Allocates: not for the audio thread. */
void *adm_cache_aligned_zeroed(size_t bytes);

#ifdef __cplusplus
}
#endif

#endif
