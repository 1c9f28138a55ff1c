/* Sample-format conversion of the audio utility library. */
#ifndef VEMO_PLATFORM_AUDIO_FORMAT_CONVERT_H
#define VEMO_PLATFORM_AUDIO_FORMAT_CONVERT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Converts `sampleCount` samples from `srcFormat` to `dstFormat`, writing at
 * most `dstSize` bytes. Host stand-in: any code to 1 (signed 16-bit), or a
 * code to itself. Returns 0, or -1 (nothing written) for an unknown code, an
 * unsupported pair, a null pointer or a destination too small. */
int32_t memcpy_by_audio_format(void *dst, uint32_t dstSize, int32_t dstFormat, const void *src, int32_t srcFormat,
                               uint32_t sampleCount);

#ifdef __cplusplus
}
#endif

#endif
