/* How a host plugin hands the library a buffer longer than it takes: whole
 * frames, in chunks of at most ADM_MAX_BUFFER_BYTES cut from the buffer's
 * start. A trailing part of a frame is left out, since it would shift every
 * frame after it. */
#ifndef ADM_CHUNKS_H
#define ADM_CHUNKS_H

#include <stddef.h>
#include <stdint.h>

#include "vemoadm/vemo_adm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The longest whole-frame chunk the library takes; 0 when one frame is
 * already too long. */
size_t adm_chunk_bytes(size_t frame_bytes);

/* Hands `bytes` of contiguous data to ADMDetect in chunks of `chunk_bytes`
 * (from adm_chunk_bytes, not 0), the last one shorter, whole frames only. */
void adm_feed_chunks(int32_t io_handle, const char *stage, const ADMAudioConfig *cfg, const uint8_t *data,
                     size_t bytes, size_t frame_bytes, size_t chunk_bytes);

#ifdef __cplusplus
}
#endif

#endif
