/*
 * Prepares a negotiated stream for measuring and feeds its transfers to the library in bounded
 * chunks. Set-up works out the frame size, the chunk length and a scratch buffer; each transfer
 * then either goes out straight from its own memory, when interleaved, or through the scratch
 * buffer. A nonzero chunk_frames is the sign that all of this is in place, and measuring does
 * nothing without it.
 */
#include "admprobe_meter.h"

#include <errno.h>
#include <stdbool.h>
#include <stdlib.h>

#include "adm_chunks.h"
#include "admprobe_format.h"

/* What the audio thread writes is kept off other threads' cache lines. */
#define CACHE_LINE_BYTES 64

static void *cache_aligned_alloc(size_t bytes)
{
    /* aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
       100 bytes become 128. */
    return aligned_alloc(CACHE_LINE_BYTES, (bytes + CACHE_LINE_BYTES - 1) / CACHE_LINE_BYTES * CACHE_LINE_BYTES);
}

void admprobe_meter_release(AdmProbeMeter *meter)
{
    free(meter->scratch);
    free(meter->scratch_areas);
    /* Clearing the pointers makes a second release harmless, and the zero chunk_frames turns
       measuring off. */
    meter->scratch = NULL;
    meter->scratch_areas = NULL;
    meter->chunk_frames = 0;
}

int admprobe_meter_setup(AdmProbeMeter *meter, snd_pcm_format_t format, unsigned int channels, unsigned int rate_hz)
{
    /* Releasing first means that every early return below leaves measuring off. */
    admprobe_meter_release(meter);
    const int32_t code = admprobe_format_code(format);
    if (code == ADM_FORMAT_INVALID || channels == 0) {
        return -EINVAL;
    }
    meter->config = (ADMAudioConfig){.channels = channels, .sampleRate = rate_hz, .format = code};
    meter->format = format;
    meter->channels = channels;
    meter->frame_bytes = (size_t)ADMBytesPerSample(code) * channels;
    const size_t chunk_bytes = adm_chunk_bytes(meter->frame_bytes);
    if (chunk_bytes == 0) {
        return 0;
    }
    meter->scratch = cache_aligned_alloc(chunk_bytes);
    meter->scratch_areas = calloc(channels, sizeof *meter->scratch_areas);
    if (meter->scratch == NULL || meter->scratch_areas == NULL) {
        admprobe_meter_release(meter);
        return -ENOMEM;
    }
    const unsigned int sample_bits = ADMBytesPerSample(code) * 8;
    for (unsigned int c = 0; c < channels; ++c) {
        /* Describes the scratch buffer as interleaved, in bits: for 16-bit stereo the channels
           start at 0 and 16 and both step by 32. */
        meter->scratch_areas[c] =
            (snd_pcm_channel_area_t){.addr = meter->scratch, .first = c * sample_bits, .step = channels * sample_bits};
    }
    /* Set last, once both buffers exist, because measuring relies on this value alone. */
    meter->chunk_frames = chunk_bytes / meter->frame_bytes;
    return 0;
}

/* Every channel's samples one after the other in each frame, frames back to
 * back, starting on a byte. */
static bool interleaved(const snd_pcm_channel_area_t *areas, unsigned int channels, size_t frame_bytes)
{
    /* The sample width is recovered from the frame: 6 bytes over 2 channels give 24 bits. */
    const unsigned int sample_bits = (unsigned int)(frame_bytes * 8 / channels);
    if (areas[0].first % 8 != 0) {
        return false;
    }
    for (unsigned int c = 0; c < channels; ++c) {
        if (areas[c].addr != areas[0].addr || areas[c].first != areas[0].first + c * sample_bits ||
            areas[c].step != frame_bytes * 8) {
            return false;
        }
    }
    return true;
}

void admprobe_meter_measure(AdmProbeMeter *meter, int32_t io_handle, const char *stage,
                            const snd_pcm_channel_area_t *areas, snd_pcm_uframes_t offset, snd_pcm_uframes_t frames)
{
    if (meter->chunk_frames == 0 || frames == 0) {
        return;
    }
    if (frames > meter->chunk_frames && frames > meter->longest_long_transfer_frames) {
        meter->longest_long_transfer_frames = frames;
    }
    if (interleaved(areas, meter->channels, meter->frame_bytes)) {
        /* For 16-bit stereo starting at bit 0, an offset of 10 frames begins 40 bytes in. */
        const uint8_t *start = (const uint8_t *)areas[0].addr + areas[0].first / 8 + offset * meter->frame_bytes;
        const size_t chunk_bytes = meter->chunk_frames * meter->frame_bytes;
        adm_feed_chunks(io_handle, stage, &meter->config, start, frames * meter->frame_bytes, meter->frame_bytes,
                        chunk_bytes);
        return;
    }
    for (snd_pcm_uframes_t done = 0; done < frames;) {
        /* The last chunk takes what remains: 1000 frames in chunks of 480 go out as 480, 480 and
           40. */
        const snd_pcm_uframes_t n = frames - done < meter->chunk_frames ? frames - done : meter->chunk_frames;
        snd_pcm_areas_copy(meter->scratch_areas, 0, areas, offset + done, meter->channels, n, meter->format);
        ADMDetect(io_handle, stage, &meter->config, meter->scratch, n * meter->frame_bytes);
        done += n;
    }
}
