/*
 * VemoADM: audio delay measurement, the host's C interface.
 *
 * The host hands over the PCM buffers that pass named stages of its streams.
 * Per (io handle, stage) one detector finds each test burst's peak and, once
 * more than 100 ms of audio has followed it, logs the peak's time of day.
 * Nothing is returned to the host; the log lines are the result.
 */
#ifndef VEMO_ADM_H
#define VEMO_ADM_H

#include <stdint.h>

#include "vemoadm/vemo_adm_version.h"

#if defined(__GNUC__)
#define VEMO_ADM_EXPORT __attribute__((visibility("default")))
#else
#define VEMO_ADM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stream configuration as the host describes it. A format of -1 (all bits
 * set) marks an invalid format. */
typedef struct ADMAudioConfig {
    uint64_t channels;   /* samples per frame */
    uint64_t sampleRate; /* frames per second */
    int32_t format;      /* sample format code */
} ADMAudioConfig;

/* Switches measurement on when "audio.latencymeas.debug" is exactly "1".
 * Never switches it off. Reads one system parameter and may log; takes no
 * lock. Not meant for the audio thread. */
VEMO_ADM_EXPORT void EnableADM(void);

/* Hands over one buffer of one stage of one stream.
 *
 * Real-time contract, for the audio thread: while measurement is off it
 * costs one atomic load. While on, a steady stream costs one pass over the
 * buffer's samples under the pool's shared lock, with no heap allocation and
 * no I/O except the one log line per detected burst. The first buffer of a
 * new (ioHandle, stage) pair allocates its detector under the exclusive lock
 * and is not analysed. Calls for one pair must come from one thread at a
 * time; different pairs may be fed concurrently. */
VEMO_ADM_EXPORT void ADMDetect(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg,
                               const void *data, uint64_t size);

/* Removes every detector of one io handle; switches measurement off when no
 * detector is left. Takes the pool's exclusive lock, frees memory and logs:
 * not for the audio thread. */
VEMO_ADM_EXPORT void DisableADMByHandle(int32_t ioHandle);

#ifdef __cplusplus
}
#endif

#endif /* VEMO_ADM_H */
