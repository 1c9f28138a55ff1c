/* The measuring side of a probe: what the library needs to know of the
 * negotiated stream, and how a transfer's frames reach ADMDetect.
 *
 * Set up at hw_params, used by the transfer callback on the audio thread,
 * released at hw_free or close. A transfer allocates nothing and takes no
 * lock: interleaved frames are read where they lie; any other layout (non-
 * interleaved access) is copied, chunk by chunk, into a scratch buffer set
 * aside by the set-up. */
#ifndef ADMPROBE_METER_H
#define ADMPROBE_METER_H

#include <alsa/asoundlib.h>
#include <stddef.h>
#include <stdint.h>

#include "vemoadm/vemo_adm.h"

typedef struct AdmProbeMeter {
    ADMAudioConfig config;
    snd_pcm_format_t format;
    unsigned int channels;
    size_t frame_bytes;
    size_t chunk_frames; /* the longest transfer dated as one buffer; 0: nothing is measured */
    uint8_t *scratch;    /* chunk_frames frames */
    snd_pcm_channel_area_t *scratch_areas;
    /* The audio thread's only write: the longest transfer past chunk_frames. */
    snd_pcm_uframes_t longest_long_transfer_frames;
} AdmProbeMeter;

/* Sets the meter up for a stream (releasing what it held): 0, -EINVAL for
 * a format the library has no code for, -ENOMEM. A frame longer than the
 * library takes leaves chunk_frames 0. */
int admprobe_meter_setup(AdmProbeMeter *meter, snd_pcm_format_t format, unsigned int channels, unsigned int rate_hz);

void admprobe_meter_release(AdmProbeMeter *meter);

/* Hands `frames` frames of `areas` from `offset` to ADMDetect in chunks of
 * at most chunk_frames, cut from the transfer's start. */
void admprobe_meter_measure(AdmProbeMeter *meter, int32_t io_handle, const char *stage,
                            const snd_pcm_channel_area_t *areas, snd_pcm_uframes_t offset, snd_pcm_uframes_t frames);

#endif
