/*
 * Splits a buffer into whole-frame pieces and feeds them to ADMDetect in order.
 */
#include "adm_chunks.h"

size_t adm_chunk_bytes(size_t frame_bytes)
{
    return frame_bytes == 0 ? 0 : ADM_MAX_BUFFER_BYTES / frame_bytes * frame_bytes;
}

void adm_feed_chunks(int32_t io_handle, const char *stage, const ADMAudioConfig *cfg, const uint8_t *data,
                     size_t bytes, size_t frame_bytes, size_t chunk_bytes)
{
    /* 10 bytes of 4-byte frames leave 8 to feed; frame_bytes must not be 0, since it divides here. */
    size_t left = bytes - bytes % frame_bytes;
    while (left > 0) {
        const size_t chunk = left < chunk_bytes ? left : chunk_bytes;
        ADMDetect(io_handle, stage, cfg, data, chunk);
        data += chunk;
        left -= chunk;
    }
}
