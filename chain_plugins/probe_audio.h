/* How a probe passes its audio on: each output gets its input's samples bit
 * for bit, whatever buffers the host connected (the same buffer for an input
 * and an output, separate ones, or a stereo pair crossed over), and how a
 * stereo block is laid out for the library. Plain copies: no arithmetic on
 * the samples, no allocation, no library call beyond memmove. */
#ifndef PROBE_AUDIO_H
#define PROBE_AUDIO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void probe_pass_mono(const float *in, float *out, size_t frames);

/* Correct for any buffers an input and an output share, the crossed pair
 * (Out L on In R, Out R on In L) included. */
void probe_pass_stereo(const float *in_l, const float *in_r, float *out_l, float *out_r, size_t frames);

/* L R L R ...: the frames of the two channels, as the library reads them. */
void probe_interleave_stereo(const float *in_l, const float *in_r, float *frames_out, size_t frames);

#ifdef __cplusplus
}
#endif

#endif
