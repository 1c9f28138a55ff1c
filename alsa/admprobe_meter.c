/*
 * Prepares for one negotiated stream, then hands each transfer's frames to the library as one
 * interleaved run of bytes. The set-up works out the frame size and, for non-interleaved access, a
 * scratch buffer with areas describing its layout; measuring reads the frames in place if it can
 * and goes through the scratch buffer otherwise. The measured flag links the two: until a set-up
 * succeeds, measuring does nothing.
 */
#include "admprobe_meter.h"

#include <errno.h>
#include <stdlib.h>

#include "adm_cache_aligned.h"
#include "admprobe_format.h"

/* Can be called again after a release, since the pointers are then null. The first call needs a
   zeroed meter, as it frees whatever the pointers hold. */
void admprobe_meter_release(AdmProbeMeter *meter)
{
    free(meter->scratch);
    free(meter->scratch_areas);
    meter->scratch = NULL;
    meter->scratch_areas = NULL;
    meter->scratch_frames = 0;
    meter->measured = false;
}

static bool interleaved_access(snd_pcm_access_t access)
{
    return access == SND_PCM_ACCESS_RW_INTERLEAVED || access == SND_PCM_ACCESS_MMAP_INTERLEAVED;
}

int admprobe_meter_setup(AdmProbeMeter *meter, snd_pcm_format_t format, unsigned int channels, unsigned int rate_hz,
                         snd_pcm_access_t access, snd_pcm_uframes_t buffer_frames)
{
    /* Releasing first frees an earlier stream's buffers and clears measured, so each early return
       below leaves the meter switched off. */
    admprobe_meter_release(meter);
    const int32_t code = admprobe_format_code(format);
    if (code == ADM_FORMAT_INVALID || channels == 0) {
        return -EINVAL;
    }
    meter->config = (ADMAudioConfig){.channels = channels, .sampleRate = rate_hz, .format = code};
    meter->format = format;
    meter->channels = channels;
    meter->frame_bytes = (size_t)ADMBytesPerSample(code) * channels;
    /* This returns 0 with measured still false; frame_bytes is already set, so the caller can name
       the size in its warning. */
    if (meter->frame_bytes > ADM_MAX_BUFFER_BYTES) {
        return 0;
    }
    if (!interleaved_access(access)) {
        /* The division keeps the product in the allocation below from overflowing size_t. */
        if (buffer_frames == 0 || buffer_frames > SIZE_MAX / meter->frame_bytes) {
            return -ENOMEM;
        }
        meter->scratch = adm_cache_aligned_zeroed(buffer_frames * meter->frame_bytes);
        meter->scratch_areas = calloc(channels, sizeof *meter->scratch_areas);
        if (meter->scratch == NULL || meter->scratch_areas == NULL) {
            admprobe_meter_release(meter);
            return -ENOMEM;
        }
        const unsigned int sample_bits = ADMBytesPerSample(code) * 8;
        for (unsigned int c = 0; c < channels; ++c) {
            /* All channels share one address and differ in their first bit. For 16-bit stereo,
               channel 0 starts at bit 0 and channel 1 at bit 16, both with a step of 32. */
            meter->scratch_areas[c] = (snd_pcm_channel_area_t){
                .addr = meter->scratch, .first = c * sample_bits, .step = channels * sample_bits};
        }
        meter->scratch_frames = buffer_frames;
    }
    meter->measured = true;
    return 0;
}

/* Every channel's samples one after the other in each frame, frames back to
 * back, starting on a byte. */
static bool interleaved(const snd_pcm_channel_area_t *areas, unsigned int channels, size_t frame_bytes)
{
    const unsigned int sample_bits = (unsigned int)(frame_bytes * 8 / channels);
    if (areas[0].first % 8 != 0) {
        return false;
    }
    for (unsigned int c = 0; c < channels; ++c) {
        /* Positions are compared with channel 0's, so a run that starts some whole bytes into the
           memory still counts as interleaved. */
        if (areas[c].addr != areas[0].addr || areas[c].first != areas[0].first + c * sample_bits ||
            areas[c].step != frame_bytes * 8) {
            return false;
        }
    }
    return true;
}

void admprobe_meter_measure(const AdmProbeMeter *meter, int32_t io_handle, const char *stage,
                            const snd_pcm_channel_area_t *areas, snd_pcm_uframes_t offset, snd_pcm_uframes_t frames)
{
    if (!meter->measured || frames == 0) {
        return;
    }
    if (interleaved(areas, meter->channels, meter->frame_bytes)) {
        /* For 16-bit stereo a frame is 4 bytes, so an offset of 100 starts 400 bytes after channel
           0's first sample. */
        const uint8_t *start = (const uint8_t *)areas[0].addr + areas[0].first / 8 + offset * meter->frame_bytes;
        ADMDetectAnyLength(io_handle, stage, &meter->config, start, frames * meter->frame_bytes);
        return;
    }
    /* alsa-lib hands a transfer of at most the buffer, so this is one pass;
     * the scratch buffer is there only for an access that is not
     * interleaved, whose areas are the only ones that are not. */
    for (snd_pcm_uframes_t done = 0; done < frames && meter->scratch_frames > 0;) {
        const snd_pcm_uframes_t n = frames - done < meter->scratch_frames ? frames - done : meter->scratch_frames;
        if (snd_pcm_areas_copy(meter->scratch_areas, 0, areas, offset + done, meter->channels, n, meter->format) < 0) {
            return;
        }
        /* Each pass refills the scratch buffer from its start, so the length comes from n and
           leaves out older frames behind it. */
        ADMDetectAnyLength(io_handle, stage, &meter->config, meter->scratch, n * meter->frame_bytes);
        done += n;
    }
}
