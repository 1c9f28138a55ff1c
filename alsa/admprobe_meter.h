/* The measuring side of a probe: what the library needs to know of the
 * negotiated stream, and how a transfer's frames reach it.
 *
 * Set up at hw_params, used by the transfer callback on the audio thread,
 * released at hw_free or close. Each transfer goes to ADMDetectAnyLength
 * whole, so a peak is dated by the transfer's start and its place in the
 * whole transfer. A transfer allocates nothing and takes no lock:
 * interleaved frames are read where they lie; any other layout
 * (non-interleaved access) is interleaved into a scratch buffer of the
 * stream's buffer size, set aside by the set-up. */
#ifndef ADMPROBE_METER_H
#define ADMPROBE_METER_H

#include <alsa/asoundlib.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vemoadm/vemo_adm.h"

typedef struct AdmProbeMeter {
    ADMAudioConfig config;
    snd_pcm_format_t format;
    unsigned int channels;
    size_t frame_bytes;
    bool measured; /* false before the set-up, or for a frame over the library's limit */
    uint8_t *scratch;
    snd_pcm_uframes_t scratch_frames; /* 0 for an interleaved access, which needs none */
    snd_pcm_channel_area_t *scratch_areas;
} AdmProbeMeter;

/* Sets the meter up for a stream (releasing what it held): 0, -EINVAL for
 * a format the library has no code for, -ENOMEM. A frame longer than the
 * library takes leaves `measured` false. A non-interleaved `access` sets
 * aside a scratch buffer of `buffer_frames`, the longest a transfer can be. */
int admprobe_meter_setup(AdmProbeMeter *meter, snd_pcm_format_t format, unsigned int channels, unsigned int rate_hz,
                         snd_pcm_access_t access, snd_pcm_uframes_t buffer_frames);

void admprobe_meter_release(AdmProbeMeter *meter);

/* Hands `frames` frames of `areas` from `offset` to the library, whole. */
void admprobe_meter_measure(const AdmProbeMeter *meter, int32_t io_handle, const char *stage,
                            const snd_pcm_channel_area_t *areas, snd_pcm_uframes_t offset, snd_pcm_uframes_t frames);

#endif
